#include "Platform/Linux/PulseAudioDevices.hpp"

#include <pulse/pulseaudio.h>

namespace tovrin {

namespace {

struct Gathered {
    AudioDeviceSnapshot snapshot;
    std::string defaultSink;
};

std::map<std::string, std::string> deviceProperties(const pa_proplist* list) {
    std::map<std::string, std::string> properties;
    void* state = nullptr;
    while (const char* key = pa_proplist_iterate(list, &state)) {
        const std::string name = key;
        if (!name.starts_with("device.")) continue;
        if (const char* value = pa_proplist_gets(list, key)) properties[name] = value;
    }
    return properties;
}

} // namespace

PulseAudioDevices::PulseAudioDevices(PulseConnection& connection)
    : m_connection(connection) {}

AudioDeviceSnapshot PulseAudioDevices::snapshot() {
    Gathered gathered;
    m_connection.withContext([&](pa_context* context) {
        m_connection.wait(pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto& result = *static_cast<Gathered*>(data);
                if (!info) return;
                if (info->default_source_name) result.snapshot.defaultInputUID = info->default_source_name;
                if (info->default_sink_name) result.defaultSink = info->default_sink_name;
            },
            &gathered));
        m_connection.wait(pa_context_get_source_info_list(
            context,
            [](pa_context*, const pa_source_info* info, int end, void* data) {
                if (end || !info) return;
                if (info->monitor_of_sink != PA_INVALID_INDEX) return; // the sound of an output, not a microphone
                auto& result = *static_cast<Gathered*>(data);
                result.snapshot.inputs.push_back(
                    {info->name ? info->name : "",
                     info->description ? info->description : (info->name ? info->name : ""), info->index + 1,
                     deviceProperties(info->proplist)});
            },
            &gathered));
        if (gathered.defaultSink.empty()) return;
        m_connection.wait(pa_context_get_sink_info_by_name(
            context, gathered.defaultSink.c_str(),
            [](pa_context*, const pa_sink_info* info, int end, void* data) {
                if (end || !info || !info->monitor_source_name) return;
                static_cast<Gathered*>(data)->snapshot.systemAudioUID = info->monitor_source_name;
            },
            &gathered));
    });
    // A default that names a monitor is no microphone.
    if (gathered.snapshot.defaultInputUID) {
        bool listed = false;
        for (const auto& input : gathered.snapshot.inputs)
            listed = listed || input.uid == *gathered.snapshot.defaultInputUID;
        if (!listed) gathered.snapshot.defaultInputUID.reset();
    }
    return gathered.snapshot;
}

Connection PulseAudioDevices::observeChanges(std::function<void()> onChange) {
    return m_connection.observe(std::move(onChange));
}

} // namespace tovrin
