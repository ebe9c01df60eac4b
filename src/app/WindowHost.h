// What the core asks of the main window (boxes, the wait dialog, file
// choices, redrawing), in an object of its own: the window is no host
// itself, the core sees only this face of it.
#pragma once

#include <QPointer>
#include <QWidget>
#include <string>

#include "core/Host.h"

class CConfiguratorDlg;

namespace zuvo::app {

class WindowHost final : public Host {
public:
    explicit WindowHost(CConfiguratorDlg& window) : window_(window) {}
    ~WindowHost() override;

    Answer ShowMessage(const std::string& text, const std::string& caption, Buttons buttons, Icon icon,
                       const std::string& details = {}) override;
    void Beep(Icon kind) override;
    void OpenWaitDialog(const std::string& text) override;
    void CloseWaitDialog() override;
    void SetBusyCursor(bool busy) override;
    void Refresh(unsigned what) override;
    void FocusDeviceTable() override;
    Pumped PumpOne() override;
    void Post(std::function<void()> fn) override;
    void ShowLogLine(const std::string& line) override;
    std::optional<std::string> ChooseOpenFile(const std::string& initialName) override;
    std::optional<std::string> ChooseSaveFile(const std::string& initialName) override;
    bool MayReplace(const std::string& path) override;
    std::optional<std::string> EditDescription(const std::string& current) override;
    void RestartHistory() override;

    // The wait dialog while it is open.
    QWidget* WaitDialog() const { return waitDialog_; }

private:
    CConfiguratorDlg& window_;
    QPointer<QWidget> waitDialog_;
    int busyDepth_ = 0;
    // The file the user agreed to replace when choosing it (it holds no configuration).
    std::string replacePath_;
};

}  // namespace zuvo::app
