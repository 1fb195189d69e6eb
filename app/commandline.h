#pragma once
#include <QString>
#include <QStringList>

namespace velmora {

// What the command line asks for. Read before Qt's application object
// exists, so --help and --version need no display.
struct CommandLineOutcome {
    bool run = true; // start the program; otherwise print and end with exitCode
    int exitCode = 0;
    QString out; // for standard output
    QString err; // for standard error
    QString file; // the file to open, absolute; empty for none
};

// `args` as the program got them, its own path first. One argument that is
// no option names a file to open. Qt's own options (-platform xcb, -style
// fusion, ...) are accepted and left to Qt; any other option and a second
// file are an error (exit status 2).
CommandLineOutcome readCommandLine(const QStringList& args);

} // namespace velmora
