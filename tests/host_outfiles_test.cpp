// Where the tool's outputs go: standard output, devices, FIFOs, links, read-only files, the input
// itself; all of them together or none, also when a signal or a full device stops the run.
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/tool_fixture.h"

namespace pc98::host {
namespace {

using ::pc98::testing::Ran;

// Runs the tool as a child process and judges it from outside, by exit status, output text and the
// files left behind. The fixture first has the tool write the state to an ordinary file and keeps
// that text, which runs with other targets must then reproduce byte for byte. A name containing
// .tmp counts as staged output, so a directory listing shows whether a run cleaned up and, in the
// signal test, when the tool is far enough along to be killed.
constexpr const char* kScript = "set_color 2\nget_color\n";
constexpr const char* kResults = "get_color -> 2\n";

class Outputs : public ::pc98::testing::ToolFixture {
  protected:
    // The reference text comes from the tool itself, so targets are compared with one another and
    // not with a fixed JSON. The colour check keeps an empty or unrelated state from serving as
    // the reference.
    void SetUp() override {
        ToolFixture::SetUp();
        write("s.calls", kScript);
        // The state file the script gives, written the ordinary way.
        ASSERT_EQ(run("run s.calls --state expected.json").status, 0);
        state = slurp(path("expected.json"));
        unlink(path("expected.json").c_str());
        ASSERT_NE(state.find("\"CurrentColor\": 2"), std::string::npos) << state;
    }
    // Uses lstat because stat would follow a link and report on its target.
    struct stat lstat_of(const std::string& name) const {
        struct stat st {};
        lstat(path(name).c_str(), &st);
        return st;
    }
    // Matches .tmp anywhere in a name, so a test's own files must not contain it.
    bool temporaries_left() const {
        for (const std::string& n : listing())
            if (n.find(".tmp") != std::string::npos) return true;
        return false;
    }
    std::string state;
};

// Each target kind: the command line, its status, and what must hold afterwards.
TEST_F(Outputs, EveryKindOfTarget) {
    struct Case {
        const char* what;
        const char* command; // bash, in the test directory
        // 0 is success, 1 an output that could not be written, 2 a command refused because an
        // output is also the input or another output.
        int status;
        const char* got;     // a file that must hold the state JSON afterwards, or ""
        const char* stdout_; // what standard output must hold: "state", "results" or ""
    };
    // The FIFO and process substitution rows save the tool's status in s before waiting for cat:
    // wait replaces $?, and got is complete only once cat has ended. A full device still expects
    // the results on standard output, while a read-only file or a directory expects none.
    const Case cases[] = {
        {"a device is written through", "\"$TOOL\" run s.calls --state /dev/null >.stdout", 0, "",
         "results"},
        {"a FIFO is written through",
         "mkfifo fifo && { cat fifo >got & } && \"$TOOL\" run s.calls --state fifo >.stdout; "
         "s=$?; wait; exit $s",
         0, "got", "results"},
        {"process substitution",
         "\"$TOOL\" run s.calls --state >(cat >got) >.stdout; s=$?; "
         "wait $!; exit $s",
         0, "got", "results"},
        {"- is standard output; the results go to standard error",
         "\"$TOOL\" run s.calls --state - >.stdout", 0, "", "state"},
        {"/dev/stdout into a pipe", "\"$TOOL\" run s.calls --state /dev/stdout | cat >.stdout", 0,
         "", "state"},
        {"/dev/stdout into a file", "\"$TOOL\" run s.calls --state /dev/stdout >.stdout", 0, "",
         "state"},
        {"a link to an existing file",
         "echo old >real && ln -s real link && "
         "\"$TOOL\" run s.calls --state link >.stdout",
         0, "real", "results"},
        {"a link to no file yet", "ln -s new link && \"$TOOL\" run s.calls --state link >.stdout",
         0, "new", "results"},
        {"a file without write permission",
         "echo keep >ro && chmod 444 ro && \"$TOOL\" run s.calls --state ro >.stdout", 1, "", ""},
        {"a directory", "mkdir d && \"$TOOL\" run s.calls --state d >.stdout", 1, "", ""},
        {"the input script", "\"$TOOL\" run s.calls --state s.calls >.stdout", 2, "", ""},
        {"a link to the input script", "ln -s s.calls l && \"$TOOL\" run s.calls --png l >.stdout",
         2, "", ""},
        {"the file standard input reads", "\"$TOOL\" run - --state s.calls <s.calls >.stdout", 2,
         "", ""},
        {"two outputs one file", "\"$TOOL\" run s.calls --png o --state ./o >.stdout", 2, "", ""},
        {"two outputs one existing file",
         "echo keep >o && ln -s o l && \"$TOOL\" run s.calls --png o --state l >.stdout", 2, "",
         ""},
        {"two outputs on standard output", "\"$TOOL\" run s.calls --png - --state - >.stdout", 2,
         "", ""},
        {"a full device", "\"$TOOL\" run s.calls --state /dev/full >.stdout", 1, "", "results"},
        {"results on a full device", "\"$TOOL\" run s.calls >/dev/full", 1, "", ""},
        {"help on a full device", "\"$TOOL\" --help >/dev/full", 1, "", ""},
        {"a call list on a full device", "\"$TOOL\" compile s.calls -o - >/dev/full", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restarts the fixture for each row, since rows reuse names: ln -s would fail on a link or
        // l left by an earlier row. The first TearDown pairs with the SetUp that GoogleTest ran
        // before the body.
        TearDown();
        SetUp();
        Ran r = shell(c.command);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.got) {
            EXPECT_EQ(slurp(path(c.got)), state);
        }
        // Comparing with a std::string compares the text, where two const char pointers would
        // compare addresses.
        std::string out = c.stdout_ == std::string("state")     ? state
                          : c.stdout_ == std::string("results") ? kResults
                                                                : "";
        EXPECT_EQ(r.out, out);
        if (c.stdout_ == std::string("state")) {
            EXPECT_EQ(r.err, kResults);
        }
        if (c.status != 0) {
            EXPECT_NE(r.err.find("pc98gfx: "), std::string::npos) << r.err;
        }
        EXPECT_FALSE(temporaries_left());
        // A file with this name would mean that - was taken as a path.
        EXPECT_FALSE(exists("-"));
        // What must not have changed.
        EXPECT_EQ(slurp(path("s.calls")), kScript);
        struct stat st {};
        // A staged file renamed over the device would leave a regular file here.
        ASSERT_EQ(stat("/dev/null", &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        if (exists("link")) {
            EXPECT_TRUE(S_ISLNK(lstat_of("link").st_mode));
        }
        if (exists("fifo")) {
            EXPECT_TRUE(S_ISFIFO(lstat_of("fifo").st_mode));
        }
        if (exists("ro")) {
            EXPECT_EQ(slurp(path("ro")), "keep\n");
            EXPECT_EQ(lstat_of("ro").st_mode & 07777, 0444u);
        }
        // Also covers the row that starts without o: a file created there would not hold "keep".
        if (exists("o")) {
            EXPECT_EQ(slurp(path("o")), "keep\n");
        }
    }
}

TEST_F(Outputs, ReplacingAFileKeepsItsMode) {
    // 0640 differs from the 0644 a new file gets under the common umask 022, and from the 0600 of
    // mkstemp, so it shows that the old mode was carried over.
    Ran r = shell("echo old >m && chmod 640 m && \"$TOOL\" run s.calls --state m >.stdout");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(path("m")), state);
    EXPECT_EQ(lstat_of("m").st_mode & 07777, 0640u);
}

// A failure after the first output is ready leaves every existing file as it was.
TEST_F(Outputs, AllOrNothing) {
    for (const char* second : {"/dev/full", "nodir/x", "dir"}) {
        SCOPED_TRACE(second);
        write("keep.png", "keep");
        // From the second round on dir already exists, and the failed mkdir does no harm.
        mkdir(path("dir").c_str(), 0755);
        Ran r = run(std::string("run s.calls --png keep.png --state ") + second);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(std::string("cannot write '") + second + "'"), std::string::npos)
            << r.err;
        EXPECT_EQ(slurp(path("keep.png")), "keep");
        EXPECT_FALSE(temporaries_left());
    }
}

TEST_F(Outputs, CompileToStandardOutput) {
    Ran r = run("compile s.calls -o -");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 4), "P98C");
    EXPECT_FALSE(exists("-"));
    // Compiling onto the script itself is refused as a usage error, before the script is touched.
    EXPECT_EQ(run("compile s.calls -o s.calls").status, 2);
    EXPECT_EQ(slurp(path("s.calls")), kScript);
}

// A signal while an output is staged (the tool waits to open a FIFO nobody reads) removes the
// staged file and leaves the existing one as it was.
TEST_F(Outputs, SignalsRemoveStagedFiles) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        write("keep.png", "keep");
        // mkfifo fails on an existing name, so the FIFO of the previous round has to go first.
        unlink(path("fifo").c_str());
        ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child leaves through execl or _exit, so it does not flush stdio buffers copied from
        // the test process or run its exit handlers. 120 and 121 tell a failed chdir from a failed
        // execl.
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(120);
            // A shell without job control starts background commands with SIGINT ignored.
            for (int s : {SIGTERM, SIGINT, SIGHUP})
                signal(s, SIG_DFL);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            // The path is resolved after the chdir, so a relative PC98_TOOL would be looked up
            // from the test directory.
            execl(PC98_TOOL, PC98_TOOL, "run", "s.calls", "--png", "keep.png", "--state", "fifo",
                  static_cast<char*>(nullptr));
            _exit(121);
        }
        bool staged = false;
        // Polls for up to 1000 times 10 ms, about 10 seconds. A signal sent before anything is
        // staged would prove nothing about cleaning up.
        for (int i = 0; i < 1000 && !staged; ++i) {
            staged = temporaries_left();
            if (!staged) usleep(10000);
        }
        // Not an ASSERT: returning here would skip kill and waitpid and leave the child blocked on
        // the FIFO.
        EXPECT_TRUE(staged);
        kill(pid, sig);
        int ws = 0;
        ASSERT_EQ(waitpid(pid, &ws, 0), pid);
        // The tool must die of the signal itself; cleaning up and then calling exit would not
        // pass.
        EXPECT_TRUE(WIFSIGNALED(ws) && WTERMSIG(ws) == sig);
        EXPECT_EQ(slurp(path("keep.png")), "keep");
        EXPECT_FALSE(temporaries_left());
    }
}

// A reader that stops early: the tool fails cleanly (exit 1) instead of dying half-way.
TEST_F(Outputs, ClosedPipe) {
    std::string many;
    // 20000 result lines of 16 bytes make 320000 bytes, more than the 65536 a Linux pipe holds by
    // default, so the tool is still writing when head has gone.
    for (int i = 0; i < 20000; ++i)
        many += "get_color\n";
    write("many.calls", many);
    // PIPESTATUS[0] is the tool's own status; $? would be that of head.
    Ran r = shell("\"$TOOL\" run many.calls --png f.png | head -1 >.stdout; "
                  "exit ${PIPESTATUS[0]}");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "get_color -> 15\n");
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("f.png"));
    EXPECT_FALSE(temporaries_left());
}

} // namespace
} // namespace pc98::host
