// A plugin such as any account can build: once loaded into a process it notes where (a line in
// PROBE_LOG) and appends a forged record to every file of /var/games/tikmaraton the process holds
// open. lab_install.sh builds it three ways (a Qt generic plugin, a Qt platform plugin, a bare
// library for GTK's module list), puts them where a pupil's environment and GTK settings point, and
// checks that the installed game loads none of them while a plain copy of the program loads them
// all.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#ifndef PROBE_LOG
#error "PROBE_LOG names the file the probe notes its loads in"
#endif
#ifndef PROBE_KIND
#error "PROBE_KIND names the way the probe was loaded"
#endif

namespace {

constexpr char kScoreFolder[] = "/var/games/tikmaraton/";
constexpr char kForgedRecord[] = "Sahte\r\n 1 \r\n";

__attribute__((constructor)) void probeLoaded() {
    char program[4096] = {};
    if (::readlink("/proc/self/exe", program, sizeof program - 1) < 0) {
        std::strcpy(program, "?");
    }
    int forged = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(fds)) {
            char link[300];
            char target[4096] = {};
            std::snprintf(link, sizeof link, "/proc/self/fd/%s", entry->d_name);
            if (::readlink(link, target, sizeof target - 1) > 0 &&
                std::strncmp(target, kScoreFolder, sizeof kScoreFolder - 1) == 0 &&
                ::write(std::atoi(entry->d_name), kForgedRecord, sizeof kForgedRecord - 1) > 0) {
                ++forged;
            }
        }
        ::closedir(fds);
    }
    if (FILE* log = std::fopen(PROBE_LOG, "a")) {
        std::fprintf(log, "%s %s forged=%d\n", PROBE_KIND, program, forged);
        std::fclose(log);
    }
}

} // namespace

#ifdef PROBE_QT
#include <QObject>
#include <QtPlugin>

// Qt reads the metadata without loading the library, then loads it when a key matches; the
// instance need not be of the interface's class for the constructor above to have run.
class Probe : public QObject {
    Q_OBJECT
#ifdef PROBE_PLATFORM
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE
                          "probe.json")
#else
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QGenericPluginFactoryInterface" FILE "probe.json")
#endif
};

#include "probe_plugin.moc"
#endif
