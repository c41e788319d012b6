// The host tool as a user runs it from a shell: a fresh directory per test, files written and
// read there, and the tool's status, standard output and standard error.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pc98::testing {

struct Ran {
    int status = -1;
    std::string out, err;
};

class ToolFixture : public ::testing::Test {
  protected:
    std::string dir;

    void SetUp() override {
        char tmpl[] = "/tmp/pc98gfx_cli_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    std::string path(const std::string& name) const { return dir + "/" + name; }

    void write(const std::string& name, const std::string& text) {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    static std::string slurp(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    bool exists(const std::string& name) const {
        struct stat st;
        return stat(path(name).c_str(), &st) == 0;
    }
    // Files in the directory, but for the dot files of shell().
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        std::FILE* p = popen(("ls -A '" + dir + "'").c_str(), "r");
        char buf[512];
        while (p && std::fgets(buf, sizeof buf, p)) {
            std::string s = buf;
            s.pop_back();
            if (s[0] != '.') names.push_back(s);
        }
        if (p) pclose(p);
        return names;
    }

    // Runs the tool in the test directory with a shell command line after the tool's name.
    Ran run(const std::string& args, const std::string& stdin_text = "") {
        return shell("\"$TOOL\" " + args + " <.stdin >.stdout", stdin_text);
    }

    // Runs a bash command line in the test directory, with $TOOL naming the tool; its standard
    // input reads .stdin (holding `stdin_text`); what it leaves in .stdout and on standard error
    // is returned. The status is the command's exit status, or 128 + the signal that ended it.
    Ran shell(const std::string& command, const std::string& stdin_text = "") {
        write(".stdin", stdin_text);
        write(".cmd", "cd '" + dir + "' && TOOL='" PC98_TOOL "' && { " + command + "\n} 2>.stderr");
        int rc = std::system(("bash '" + path(".cmd") + "' </dev/null").c_str());
        Ran r;
        r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
        r.out = slurp(path(".stdout"));
        r.err = slurp(path(".stderr"));
        for (const char* f : {".cmd", ".stdin", ".stdout", ".stderr"})
            unlink(path(f).c_str());
        return r;
    }
};

} // namespace pc98::testing
