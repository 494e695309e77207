/*
 * Shapes pelorun-flash's --help: a formatter that prints each option with only its value's name,
 * two validators that refuse bad numbers with a sentence naming the accepted range, and the
 * exit-status text that ends the help. main hands OptionFormatter to the app, attaches the
 * validators to options with check, and sets ExitStatusText as the footer.
 */
#include "tools/flash/OptionTexts.h"

#include "flasher/StopSignal.h"

#include <climits>
#include <cmath>

namespace {

class CFlashFormatter : public CLI::Formatter {
public:
    // Only the value's name: defaults, ranges and exclusions are said in
    // the description, in words, where they matter.
    std::string make_option_opts(const CLI::Option* opt) const override
    {
        // An explicit option text wins; a flag (type size 0) or an option with no type name shows
        // nothing after its name; otherwise the type name follows, as in "--wait SECONDS".
        if (!opt->get_option_text().empty()) return " " + opt->get_option_text();
        if (opt->get_type_size() == 0 || opt->get_type_name().empty()) return "";
        return " " + opt->get_type_name();
    }
};

} // namespace

CLI::Validator WholeNumber(int nMin, int nMax)
{
    // The range words are built once and captured by the lambda: WholeNumber(0) reads "from 0 up",
    // WholeNumber(1, 64) reads "from 1 to 64".
    const std::string range = nMax == INT_MAX ? "from " + std::to_string(nMin) + " up"
                                              : "from " + std::to_string(nMin) + " to " + std::to_string(nMax);
    return CLI::Validator(
        [=](std::string& text) {
            long long value = 0;
            // Reading into long long lets a value past int, such as 3000000000, be compared and
            // refused instead of overflowing; "65" against WholeNumber(1, 64) gives "65 is not a
            // whole number from 1 to 64".
            if (CLI::detail::lexical_cast(text, value) && value >= nMin && value <= nMax) return std::string();
            return text + " is not a whole number " + range;
        },
        "");
}

CLI::Validator Seconds()
{
    return CLI::Validator(
        [](std::string& text) {
            double value = 0;
            // isfinite refuses nan and inf, which would pass a plain range test, and value > 0
            // refuses 0.
            if (CLI::detail::lexical_cast(text, value) && std::isfinite(value) && value > 0 &&
                value <= FLASH_SECONDS_MAX) {
                return std::string();
            }
            return text + " is not a number of seconds above 0 and at most 1000000 (for example 30 or 0.5)";
        },
        "");
}

std::shared_ptr<CLI::Formatter> OptionFormatter()
{
    return std::make_shared<CFlashFormatter>();
}

std::string ExitStatusText()
{
    // The flasher's statuses come first, followed by the statuses added by the stop-signal
    // handling.
    return std::string("Exit status:\n"
                       "  0    every chosen job succeeded and the finish command went out\n"
                       "  1    a job failed, the line was lost while blocks were written, no device answered within\n"
                       "       --wait, a running job got no answer within --timeout, one host block was refused more\n"
                       "       than --max-resends times, or a --record line could not be appended; with several\n"
                       "       stations, the worst of theirs\n"
                       "  2    usage error, or a file that does not load\n") +
           StopExitStatusHelp();
}
