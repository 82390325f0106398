#pragma once
// The program's start-up: logger, application shell with its plug-ins, configuration,
// setup hook and command handler, then the event loop.

// Runs the application and returns its exit status: 0 after a normal close or exit_app;
// every start-up failure prints its message and gives 101.
int run(int argc, char** argv);
