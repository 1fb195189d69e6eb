#pragma once

namespace velmora {

class Navigator;

// "读入未完成的进度": reads a progress file and resumes the dictation.
void resumeDictation(Navigator& nav);

} // namespace velmora
