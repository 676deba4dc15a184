// scripts/packages.sh, which scripts/test, lint, fuzz, package and demo
// source to install what they need: on a fresh Debian the unattended
// upgrades hold the package system for minutes, and the scripts must wait
// for it rather than fail at once. Run against stand-ins for dpkg, apt-get
// and sleep on the PATH that record how they were called.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"
#include "tests/support/script_shell.h"

namespace {

const std::string kSourceDir = KIVRA_SOURCE_DIR;

struct FakeApt {
    Fixtures::TempFolder folder;
    std::string bin = folder.Path("bin");

    // apt-get says a lock is held for the first `locked` calls, then
    // succeeds; or fails with `error` when it is not empty.
    explicit FakeApt(int locked, const std::string& error = "") {
        std::filesystem::create_directories(bin);
        Write("dpkg", "exit 1\n");   // nothing is installed
        Write("sudo", "exec \"$@\"\n");
        Write("sleep", "echo \"sleep $*\" >>" + E2e::ShellQuote(folder.Path("calls")) + "\n");
        Write("apt-get", "echo \"apt-get $*\" >>" + E2e::ShellQuote(folder.Path("calls")) + "\n" +
                             "n=$(grep -c '^apt-get' " + E2e::ShellQuote(folder.Path("calls")) + ")\n" +
                             (error.empty() ? "" : "echo " + E2e::ShellQuote(error) + " >&2; exit 100\n") +
                             "if [ \"$n\" -le " + std::to_string(locked) + " ]; then\n" +
                             "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by "
                             "process 4242 (apt-get)' >&2\n  exit 100\nfi\n");
    }
    void Write(const std::string& name, const std::string& body) {
        Fixtures::WriteFileBytes(bin + "/" + name, "#!/bin/sh\n" + body);
        chmod((bin + "/" + name).c_str(), 0755);
    }
    E2e::ShellResult Install() const {
        return E2e::RunShell("PATH=" + E2e::ShellQuote(bin) + ":/usr/bin:/bin bash -c " +
                             E2e::ShellQuote(". " + kSourceDir + "/scripts/packages.sh && " +
                                             "kivra_install_missing socat telnet"));
    }
    std::string Calls() const { return Fixtures::ReadFileBytes(folder.Path("calls")); }
};

const std::string kUpdate = "apt-get -o DPkg::Lock::Timeout=300 update\n";
const std::string kInstall = "apt-get -o DPkg::Lock::Timeout=300 install -y socat telnet\n";

TEST(PackagesScript, WaitsWhileAnotherProgramHoldsThePackageSystem) {
    FakeApt apt(2);
    E2e::ShellResult r = apt.Install();
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(apt.Calls(), kUpdate + "sleep 5\n" + kUpdate + "sleep 5\n" + kUpdate + kInstall);
    EXPECT_NE(r.output.find("Another program holds the package system (unattended upgrades?): "
                            "waiting up to 300 seconds for it."),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("Could not get lock"), std::string::npos) << "only the last try's words are shown";
}

// A user who is not root, on a machine without sudo, is told which packages
// to install, and the script fails cleanly; apt-get is never tried.
TEST(PackagesScript, WithoutRootOrSudoItNamesThePackagesToInstall) {
    FakeApt apt(0);
    std::filesystem::remove(apt.bin + "/sudo");
    apt.Write("id", "echo 1000\n");
    // Only the stand-ins on the PATH: no sudo of this machine's own.
    E2e::ShellResult r = E2e::RunShell(
        "PATH=" + E2e::ShellQuote(apt.bin) + " /bin/bash -c " +
        E2e::ShellQuote(". " + kSourceDir + "/scripts/packages.sh && kivra_install_missing socat telnet"));
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_EQ(r.output.find("command not found"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("these Debian packages are missing: socat telnet"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("apt-get install socat telnet"), std::string::npos) << r.output;
    EXPECT_FALSE(Fixtures::FileExists(apt.folder.Path("calls"))) << apt.Calls();
}

TEST(PackagesScript, AnyOtherFailureEndsAtOnceWithAptsWords) {
    FakeApt apt(0, "E: Unable to locate package socat");
    E2e::ShellResult r = apt.Install();
    EXPECT_EQ(r.status, 100) << r.output;
    EXPECT_EQ(apt.Calls(), kUpdate);
    EXPECT_NE(r.output.find("E: Unable to locate package socat"), std::string::npos) << r.output;
}

}  // namespace
