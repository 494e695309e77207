#pragma once
// How pelorun-flash's options read in --help and in the manual page made
// from it: each option with its value's name only, ranges said in words,
// and the exit statuses at the end.
#include <CLI/CLI.hpp>

#include <climits>
#include <memory>
#include <string>

// Limit of --wait and --timeout: about eleven days, far past any device,
// and short of what the engine's millisecond counts can hold.
constexpr double FLASH_SECONDS_MAX = 1000000;

// A whole number from nMin to nMax (nMax INT_MAX: no upper end), refused
// in words: "0 is not a whole number from 1 to 64".
CLI::Validator WholeNumber(int nMin, int nMax = INT_MAX);
// Seconds above 0, at most FLASH_SECONDS_MAX.
CLI::Validator Seconds();
// Writes each option as "--name VALUE", without CLI11's own labels.
std::shared_ptr<CLI::Formatter> OptionFormatter();
// The exit statuses, for the end of --help.
std::string ExitStatusText();
