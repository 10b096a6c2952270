/*
 * Holds a command's options by name and fills them from the argument list. Options are registered
 * first; Parse then calls ParseOne, which moves a shared index past each option and its value
 * until an argument ends the options, help is asked for or an error sets message_. On success,
 * what the index has not passed becomes the rest. Text and Switch read the current values, while
 * Listing shows the registered defaults whatever was parsed.
 */
#include "FlagSet.h"

#include <stdexcept>

#include "Quote.h"

namespace sealtool {

void FlagSet::AddText(const std::string& name, std::string defaultValue, std::string help)
{
    Option& opt = options_[name];
    opt.isSwitch = false;
    // Copied here because the next line moves the string away.
    opt.text = defaultValue;
    opt.defaultText = std::move(defaultValue);
    opt.help = std::move(help);
}

void FlagSet::AddSwitch(const std::string& name, bool defaultValue, std::string help)
{
    Option& opt = options_[name];
    opt.isSwitch = true;
    opt.on = defaultValue;
    opt.defaultOn = defaultValue;
    opt.help = std::move(help);
}

const std::string& FlagSet::Text(const std::string& name) const
{
    const auto it = options_.find(name);
    // An unregistered name, or one of the other kind, is a mistake in the calling code, so it
    // throws instead of returning a failure.
    if (it == options_.end() || it->second.isSwitch) throw std::logic_error("no text option " + name);
    return it->second.text;
}

bool FlagSet::Switch(const std::string& name) const
{
    const auto it = options_.find(name);
    if (it == options_.end() || !it->second.isSwitch) throw std::logic_error("no switch " + name);
    return it->second.on;
}

// On an unknown word the result is false and value keeps what it held.
bool FlagSet::ParseBool(const std::string& text, bool& value)
{
    static const char* const kTrue[] = {"1", "t", "T", "true", "TRUE", "True"};
    static const char* const kFalse[] = {"0", "f", "F", "false", "FALSE", "False"};
    for (const char* word : kTrue) {
        if (text == word) return value = true, true;
    }
    for (const char* word : kFalse) {
        if (text == word) return value = false, true;
    }
    return false;
}

FlagSet::Outcome FlagSet::Parse(const std::vector<std::string>& args)
{
    // Option values are not reset here, so a second Parse starts from what the first one left.
    rest_.clear();
    message_.clear();
    size_t index = 0;
    for (;;) {
        switch (ParseOne(args, index)) {
        case Step::More:
            continue;
        case Step::Done:
            rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(index), args.end());
            return Outcome::Parsed;
        case Step::Help:
            return Outcome::Help;
        case Step::Error:
            return Outcome::Error;
        }
    }
}

FlagSet::Step FlagSet::ParseOne(const std::vector<std::string>& args, size_t& index)
{
    if (index >= args.size()) return Step::Done;
    const std::string& arg = args[index];
    if (arg.size() < 2 || arg[0] != '-') return Step::Done; // non-option or lone "-"
    size_t dashes = 1;
    if (arg[1] == '-') {
        dashes = 2;
        if (arg.size() == 2) { // "--" ends the options and is consumed
            ++index;
            return Step::Done;
        }
    }
    std::string name = arg.substr(dashes);
    // A name must begin right after one or two dashes: "---x" and "-=x" both fail here.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
        message_ = "bad flag syntax: " + arg;
        return Step::Error;
    }
    ++index;

    bool hasValue = false;
    std::string value;
    // The first "=" splits: "-name=a=b" gives "name" the value "a=b".
    if (const size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
        hasValue = true;
    }

    const auto it = options_.find(name);
    if (it == options_.end()) {
        // Reached only when the lookup fails, so a registered "help" or "h" is parsed as an
        // ordinary option.
        if (name == "help" || name == "h") return Step::Help;
        message_ = "flag provided but not defined: -" + name;
        return Step::Error;
    }
    Option& opt = it->second;
    if (opt.isSwitch) {
        // A switch never takes the next argument: "-x false" turns x on, and "false" then ends the
        // options.
        if (!hasValue) {
            opt.on = true;
        } else if (!ParseBool(value, opt.on)) {
            message_ = "invalid boolean value " + Quote(value) + " for -" + name + ": parsing " +
                       Quote(value) + ": invalid syntax";
            return Step::Error;
        }
        return Step::More;
    }
    if (!hasValue) {
        if (index >= args.size()) {
            message_ = "flag needs an argument: -" + name;
            return Step::Error;
        }
        value = args[index++]; // taken even when it begins with "-"
    }
    opt.text = std::move(value);
    return Step::More;
}

std::string FlagSet::Listing() const
{
    std::string out = "Usage of " + command_ + ":\n";
    for (const auto& [name, opt] : options_) {
        out += "  -" + name;
        if (!opt.isSwitch) out += " string";
        out += "\n    \t" + opt.help;
        if (!opt.isSwitch && !opt.defaultText.empty()) out += " (default " + Quote(opt.defaultText) + ")";
        out += '\n';
    }
    return out;
}

} // namespace sealtool
