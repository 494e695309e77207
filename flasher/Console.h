#pragma once
// The flasher's standard streams, made ready before anything is written.
//
// Linux: a reader that closes standard output early must not kill the run
// by SIGPIPE (the exit status is the upgrade's); the bytes are UTF-8.
// Windows: a stream that is a console is written in UTF-16 (WriteConsoleW),
// so Chinese shows whatever the console's code page, and that code page is
// left as the user had it; a stream sent to a pipe or a file stays UTF-8.
void PrepareStandardStreams();

// Standard error is a terminal that can draw the progress bar in place.
bool ErrorIsTerminal();
