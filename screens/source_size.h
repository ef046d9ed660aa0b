#pragma once
// The size of the program's own source, for the greetings screen. The build
// counts it and generates the definitions in a source file of their own, so
// that a new count recompiles that one file and relinks.

namespace vt {

extern const long kSourceLines;
extern const long kSourceBytes;

} // namespace vt
