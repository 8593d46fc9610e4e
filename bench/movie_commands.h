#pragma once

// Commands of tarvo_bench that do one movie operation and exit, for measuring a conversion from
// outside the program (peak memory with /usr/bin/time -v):
//   tarvo_bench --write-assembled <copies> <fws|cws> <file>   writes an assembled movie
//   tarvo_bench --convert-to-qxf <input> <output>             converts as the "SWF to QXF" page
namespace tarvo::bench {

// Runs the command that argv names and returns its exit status; -1 when argv names none.
int runMovieCommand(int argc, char** argv);

} // namespace tarvo::bench
