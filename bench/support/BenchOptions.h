// The command line of a benchmark: "--name value" options and "--name"
// flags. A wrong one (unknown, without its value, a count that is no
// positive whole number) prints the usage and ends the program with status
// 2; -h and --help print it and end with status 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace bench {

class Options {
public:
    // usage: the whole text printed for -h or a wrong option.
    explicit Options(std::string usage) : usage_(std::move(usage)) {}

    Options& Text(const std::string& name, std::string& into);
    // A positive whole number up to 2^20.
    Options& Count(const std::string& name, int& into);
    Options& Count(const std::string& name, uint64_t& into);
    Options& Flag(const std::string& name, bool& into);

    void Parse(int argc, char** argv) const;

private:
    struct Option {
        std::string name;
        bool takesValue;
        std::function<void(const std::string&)> set;
    };
    [[noreturn]] void Usage(int status) const;
    uint64_t ParseCount(const std::string& name, const std::string& text) const;

    std::string usage_;
    std::vector<Option> options_;
};

} // namespace bench
