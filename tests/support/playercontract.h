#pragma once
#include "platform/mediaplayer.h"

#include <QString>

namespace velmora::test {

// MediaPlayer's promises as a table of call sequences, run against the fake
// and the real player alike so the two cannot drift apart.
struct ContractMedia {
    QString good; // opens
    QString refused; // setUrl refuses it
    double length = 0; // of `good`, in seconds
};

// Adds the column "steps" and one row per promise.
void addPlayerContractRows();

// Runs one row: steps separated by ';', each a verb and maybe an argument:
//   open | refuse            setUrl(good) true | setUrl(refused) false
//   play | pause | stop      the call succeeds; "!play" fails
//   seek S                   setCurrentPosition(S) succeeds
//   read S | read end        currentPosition() is S | is duration()
//   read from-start          currentPosition() is 0 or a little more
//   length                   duration() is the media's length (0 without media)
//   state S                  state() is NoMedia, Stopped, Paused or Playing
//   speed R | !speed R       setSpeed(R) succeeds | fails
//   rate R                   speed() is R
// Fails the running test at the first broken promise.
void runPlayerContract(MediaPlayer& p, const QString& steps, const ContractMedia& media);

} // namespace velmora::test
