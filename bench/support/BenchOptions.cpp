/*
 * Turns the command line into writes to the caller's variables. Each registration stores a name
 * with a closure over its target and returns the object for chaining; Parse then finds the entry
 * for an argument and runs its closure. The targets are held by reference, so they must live until
 * Parse is done, and one whose option is not given keeps its value.
 */
#include "BenchOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace bench {

Options& Options::Text(const std::string& name, std::string& into)
{
    options_.push_back({name, true, [&into](const std::string& v) { into = v; }});
    return *this;
}

Options& Options::Count(const std::string& name, int& into)
{
    options_.push_back({name, true, [this, name, &into](const std::string& v) {
                            into = static_cast<int>(ParseCount(name, v));
                        }});
    return *this;
}

Options& Options::Count(const std::string& name, uint64_t& into)
{
    options_.push_back(
        {name, true, [this, name, &into](const std::string& v) { into = ParseCount(name, v); }});
    return *this;
}

Options& Options::Flag(const std::string& name, bool& into)
{
    options_.push_back({name, false, [&into](const std::string&) { into = true; }});
    return *this;
}

void Options::Parse(int argc, char** argv) const
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") Usage(0);
        const Option* found = nullptr;
        // If a name was registered twice, the later entry wins.
        for (const Option& o : options_)
            if (o.name == arg) found = &o;
        if (found == nullptr || (found->takesValue && i + 1 >= argc)) Usage(2);
        // The value is taken as it stands, even if it looks like an option: "--program --runs"
        // stores "--runs".
        found->set(found->takesValue ? std::string(argv[++i]) : std::string());
    }
}

void Options::Usage(int status) const
{
    std::fputs(usage_.c_str(), status == 0 ? stdout : stderr);
    std::exit(status);
}

uint64_t Options::ParseCount(const std::string& name, const std::string& text) const
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
    // strtoull accepts a minus sign and negates the result, so "-18446744073709551615" would come
    // out as 1 without the test of text[0]. The tests of end refuse empty text and trailing
    // characters, as in "20x".
    if (errno != 0 || end == text.c_str() || *end != '\0' || v == 0 || v > (1ULL << 20) || text[0] == '-') {
        std::fprintf(stderr, "%s: %s wants a positive whole number, got '%s'\n",
                     program_invocation_short_name, name.c_str(), text.c_str());
        std::exit(2);
    }
    return v;
}

} // namespace bench
