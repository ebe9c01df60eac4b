#include "core/Configurator.h"

#include <chrono>

#include "config/Tables.h"

namespace zuvo {

Configurator::Configurator(Host& host, CoreOptions options)
    : host_(host), options_(std::move(options)), windowThread_(std::this_thread::get_id())
{
}

Configurator::~Configurator()
{
    Shutdown();
}

void Configurator::Initialise()
{
    windowThread_ = std::this_thread::get_id();
    SetConfigurationName(kNewConfigName);
    const std::string logPath =
        options_.logPath.empty() ? CommLog::DefaultPath(options_.programName) : options_.logPath;
    log_.Init(logPath);
    BuildDeviceTable(devices_);
    BuildRelayTable(relays_);
    // With no handle held this takes the disconnect path and asks nothing.
    connected_ = true;
    OnConnect();
    host_.Refresh(refresh::All);
}

void Configurator::OpenWaitDialog(const std::string& text)
{
    if (waitDialogOpen_)
        host_.CloseWaitDialog();
    waitDialogOpen_ = true;
    host_.OpenWaitDialog(text);
}

void Configurator::CloseWaitDialog()
{
    if (!waitDialogOpen_)
        return;
    waitDialogOpen_ = false;
    host_.CloseWaitDialog();
}

void Configurator::Shutdown()
{
    CloseWaitDialog();
    if (HasConnection() || running_.load() || module_.Loaded())
        Disconnect();
    log_.Close();
}

const std::string& Configurator::Description(int row) const
{
    static const std::string empty;
    if (row < 0 || row >= static_cast<int>(descriptions_.size()))
        return empty;
    return descriptions_[static_cast<std::size_t>(row)];
}

void Configurator::SetDescription(int row, const std::string& text)
{
    if (row >= 0 && row < static_cast<int>(descriptions_.size()))
        descriptions_[static_cast<std::size_t>(row)] = text;
}

void Configurator::SetConfigurationName(std::string name)
{
    configName_ = std::move(name);
    host_.Refresh(refresh::Title);
}

std::string Configurator::Title() const
{
    return std::string(kWindowCaption) + " ver. " + ZUVO_VERSION + " - " + configName_;
}

void Configurator::OnPlaceSelected(int item)
{
    descriptionText_ = (item >= 0 && item < kDeviceRows) ? Description(item) : std::string();
    host_.Refresh(refresh::Description);
}

void Configurator::OnSetDescription()
{
    if (sending_)
        return;
    const int place = SelectedPlaceOrAsk();
    if (place < 0)
        return;
    if (auto text = host_.EditDescription(Description(place)))
        SetDescription(place, *text);
    OnPlaceSelected(place);
    host_.FocusDeviceTable();
}

void Configurator::SleepMs(int ms) const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int64_t Configurator::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::size_t Configurator::QueuedMessages() const
{
    std::lock_guard lock(queueMutex_);
    return queue_.size();
}

}  // namespace zuvo
