#pragma once
// The flasher's standard streams, made ready before anything is written.

// Linux: a reader that closes standard output early must not kill the
// run by SIGPIPE (the exit status is the upgrade's). Windows: the log
// lines are UTF-8 (Chinese), which a console shows as such only once its
// output code page is UTF-8.
void PrepareStandardStreams();
