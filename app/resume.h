#pragma once

class QString;

namespace velmora {

class Navigator;

// "读入未完成的进度": reads a progress file and resumes the dictation.
void resumeDictation(Navigator& nav);
// The same with the file already chosen (given on the command line or
// dropped on the menu). True when the dictation form is on screen.
bool resumeDictationFrom(Navigator& nav, const QString& path);

} // namespace velmora
