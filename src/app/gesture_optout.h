// Gesture opt-out: the board's gesture service turns a finger held still into a right click
// unless the running program has a file named after its process id in the service's folder.
#pragma once

#include <QString>
#include <cstdint>

namespace tik {

// The service's folder on the board's system (world-writable, sticky; the service drops the
// files whose process is gone).
inline constexpr char kGestureOptOutFolder[] = "/run/etap/right-click/disable";
// A test's own folder in place of the service's (an absolute path), honoured by a program the
// system started with its user's rights only.
inline constexpr char kTestGestureOptOutVariable[] = "TIKMARATON_RIGHT_CLICK_FOLDER";

// The folder this program uses: the test's (`variable`, empty when unset) when it is an absolute
// path and the program was started with no more rights than its user's, the service's otherwise.
QString gestureOptOutFolder(const QByteArray& variable, bool moreRights);

// The file named after one process in the service's folder, made while the screen in front
// gives the right button no meaning and removed while it does. Nothing is made where the folder
// does not exist, and a file that cannot be made leaves the service as it is (the program plays
// on). Core only: no widget.
class GestureOptOut {
public:
    GestureOptOut(const QString& folder, std::int64_t processId);
    // The file goes with the program.
    ~GestureOptOut();
    GestureOptOut(const GestureOptOut&) = delete;
    GestureOptOut& operator=(const GestureOptOut&) = delete;

    // A screen came to the front: `used` when its right button means something (the service's
    // right click is then wanted, the file goes), otherwise the file is made.
    void rightButtonUsed(bool used);
    // The program ends: the file goes, and nothing is made again.
    void end();

    // Whether the file is there for this program (made by it, or found there).
    bool optedOut() const { return optedOut_; }
    QString filePath() const { return file_; }

private:
    void make();
    void remove();

    QString folder_;
    QString file_;
    bool optedOut_ = false;
    bool ended_ = false;
};

} // namespace tik
