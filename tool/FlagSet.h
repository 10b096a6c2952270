// Per-command option set: text options and switches, written with one or two
// dashes, "=value" or the next argument as value, parsing up to the first
// non-option, a lone "-" or "--".
#pragma once

#include <map>
#include <string>
#include <vector>

namespace sealtool {

class FlagSet {
public:
    enum class Outcome {
        Parsed, // options set; Rest() holds what followed them
        Help,   // -h / -help: show Listing() alone
        Error,  // Message() says why; show it, then Listing()
    };

    explicit FlagSet(std::string command) : command_(std::move(command)) {}

    void AddText(const std::string& name, std::string defaultValue, std::string help);
    void AddSwitch(const std::string& name, bool defaultValue, std::string help);

    Outcome Parse(const std::vector<std::string>& args);

    const std::string& Text(const std::string& name) const;
    bool Switch(const std::string& name) const;
    const std::vector<std::string>& Rest() const { return rest_; }
    const std::string& Message() const { return message_; }

    // "Usage of <command>:" and one entry per option, by name.
    std::string Listing() const;

    // Accepts 1 0 t f T F true false TRUE FALSE True False.
    static bool ParseBool(const std::string& text, bool& value);

private:
    struct Option {
        bool isSwitch = false;
        std::string text;
        bool on = false;
        std::string defaultText;
        bool defaultOn = false;
        std::string help;
    };

    enum class Step { More, Done, Help, Error };
    Step ParseOne(const std::vector<std::string>& args, size_t& index);

    std::string command_;
    std::map<std::string, Option> options_; // sorted by name for the listing
    std::vector<std::string> rest_;
    std::string message_;
};

} // namespace sealtool
