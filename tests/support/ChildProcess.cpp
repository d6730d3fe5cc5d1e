// The one fork-and-exec of the tests.
#include "support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <string>

// Starts programs and pieces of test code in forked children, and reads answers from shell
// commands and /proc. For a launch, the argument and environment arrays are built in the parent;
// the child then resets signals, places its streams, runs the optional step, changes folder and
// executes. The launching side gets the pid at once and must wait for it to learn of a failed
// setup, folder or exec through the exit code, while runInChild does its own waiting.
extern char** environ;

namespace {

// This process's environment with the launch's changes applied: a name in
// both lists ends up set.
std::vector<std::string> childEnvironment(const ChildLaunch& launch) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        // "PATH=/bin" gives "PATH"; an entry without '=' is taken whole as the name.
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        // Names to be set are dropped here and added below, so the child never sees both an old
        // and a new value.
        for (const auto& v : launch.setEnv) dropped = dropped || v.first == name;
        for (const auto& u : launch.unsetEnv) dropped = dropped || u == name;
        if (!dropped) env.push_back(entry);
    }
    // A name set twice takes its last value, as repeated setenv calls would.
    const auto& set = launch.setEnv;
    for (size_t i = 0; i < set.size(); ++i) {
        bool later = false;
        // Setting A=1, B=2, A=3 leaves B=2, A=3.
        for (size_t j = i + 1; j < set.size(); ++j) later = later || set[j].first == set[i].first;
        if (!later) env.push_back(set[i].first + "=" + set[i].second);
    }
    return env;
}

// The pointers lead into the strings' own buffers, so the vector must outlive them unchanged. The
// closing null is how exec finds the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(&s[0]);
    out.push_back(nullptr);
    return out;
}

}  // namespace

pid_t launchChild(const ChildLaunch& launch) {
    std::vector<std::string> args = launch.argv;
    std::vector<std::string> env = childEnvironment(launch);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    const char* program = launch.program.c_str();

    const pid_t pid = ::fork();
    if (pid != 0) return pid;

    // The program starts as a terminal would start it, whatever the test
    // runner was started with: a background job of a script has SIGINT
    // ignored, and the program keeps a signal it finds ignored.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &byDefault, nullptr);
    // The copies dup2 makes do not inherit close-on-exec, so they survive into the program.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0) ::dup2(devNull, 0);
    ::dup2(launch.stdoutFd >= 0 ? launch.stdoutFd : devNull, 1);
    ::dup2(launch.stderrFd >= 0 ? launch.stderrFd : devNull, 2);
    if (launch.beforeExec && !launch.beforeExec()) ::_exit(kChildSetupFailed);
    // A relative program path is resolved after this, from the new folder.
    if (!launch.workDir.empty() && ::chdir(launch.workDir.c_str()) != 0) ::_exit(kChildNoWorkDir);
    // A descriptor wins over searchPath. Exec returns only on failure.
    if (launch.programFd >= 0)
        ::fexecve(launch.programFd, argv.data(), envp.data());
    else if (launch.searchPath)
        ::execvpe(program, argv.data(), envp.data());
    else
        ::execve(program, argv.data(), envp.data());
    ::_exit(kChildExecFailed);
}

int runInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid < 0) return -1;
    // _exit skips the exit handlers and stdio buffers copied from the parent. Only the low 8 bits
    // of the result survive: 256 reads as 0.
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

std::string commandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

bool hasThreadNamed(pid_t pid, const char* name) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return false;
    // comm ends with a newline, so comparing it too makes the match exact.
    const std::string wanted = std::string(name) + "\n";
    bool found = false;
    while (const dirent* task = ::readdir(dir)) {
        if (task->d_name[0] == '.') continue;
        std::FILE* comm = std::fopen((tasks + "/" + task->d_name + "/comm").c_str(), "r");
        // A thread may end between the listing and this open.
        if (!comm) continue;
        char line[32] = {};
        found = found || (std::fgets(line, sizeof line, comm) && wanted == line);
        std::fclose(comm);
    }
    ::closedir(dir);
    return found;
}
