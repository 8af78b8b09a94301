#pragma once
// The end of a program's main shared by the game's programs: the command line is parsed, the
// run is called, and the exit status follows one rule: what the run returns; 0 for help;
// 2 when an option is bad (the run cannot start); 1 when an exception escapes, named on stderr.

#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>

namespace apps {

template <class Run>
int ParseAndRun(CLI::App& app, int argc, char** argv, const char* program, Run&& run) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  try {
    return run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", program, e.what());
    return 1;
  } catch (...) {
    std::fprintf(stderr, "%s: unknown exception\n", program);
    return 1;
  }
}

}  // namespace apps
