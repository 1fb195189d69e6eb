#pragma once

namespace velmora {

// The code page of a finished SRT file. GBK is what every earlier version
// wrote; UTF-8 (without a byte-order mark) is what most players and tools
// expect today. Work and progress files are GBK whichever is chosen.
enum class SrtEncoding { Gbk, Utf8 };

} // namespace velmora
