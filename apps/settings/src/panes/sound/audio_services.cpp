/*
 * Builds the sound pane's services from the system's own implementations. The dispatcher,
 * enumerator, graph control and test runtime are shared objects, and lambdas cover the input
 * level, the default device, the volume state and `wpctl` output. It also installs the
 * graph-change hook, which wakes the UI window.
 */
#include "panes/sound/audio_services.h"

#include "orvo_runtime/bounded_command.h"
#include "orvo_runtime/text.h"
#include "orvo_ui/wake.h"

namespace settings::panes::sound {

AudioServices real_audio_services() {
  AudioServices services;
  services.dispatcher = std::make_shared<os_actions::RealDispatcher>();
  services.enumerator = std::make_shared<media::audio::RealEnumerator>();
  // A change of the sound graph (or of its server's presence) wakes the window; nothing else does.
  media::audio::set_graph_change_hook([] { orvo_ui::WakeHandle{}.wake(); });
  services.graph_control = std::make_shared<media::audio::RealGraphControl>();
  services.runtime = std::make_shared<media::audio_runtime::RealAudioRuntime>();
  services.set_input_level = [](float percent) { return media::audio::source_volume_command(percent); };
  services.set_default_device = [](std::uint32_t node_id) {
    return media::audio::AudioDefaultDeviceBackend().set_default(node_id);
  };
  services.get_volume_state = [] { return os_actions::audio::get_volume_state(); };
  // `wpctl` gets no standard input, the default output cap and the audio control time limit. A
  // failed launch or a nonzero exit gives nullopt. Standard output is decoded lossily, so bytes
  // that are not valid UTF-8 do not turn a successful run into a failure.
  services.wpctl_output = [](const std::vector<std::string>& arguments) -> std::optional<std::string> {
    auto output = bounded_command::run("wpctl", arguments, std::nullopt, bounded_command::kDefaultOutputLimit,
                                       media::audio::kControlTimeLimit);
    if (!output || !output->status.success()) return std::nullopt;
    return orvo_runtime::text::decode_utf8_lossy(output->standard_output);
  };
  return services;
}

}  // namespace settings::panes::sound
