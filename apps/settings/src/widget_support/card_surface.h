#pragma once
// The ways the application builds a titled card from the toolkit's card surface.
#include <memory>
#include <string_view>

#include "orvo_ui/widgets/card.h"

namespace settings::widget_support {

// A card with the title above the body and the accessory (when given) at the header's right end.
[[nodiscard]] orvo_ui::Card card_surface_with_accessory(std::string_view title,
                                                        std::unique_ptr<orvo_ui::Widget> accessory,
                                                        std::unique_ptr<orvo_ui::Widget> body);
// The same with `answer` (a widget that grows into the header's free room) between the title and
// the accessory, in place of the flexible space between them: the header keeps its height.
[[nodiscard]] orvo_ui::Card card_surface_with_answered_accessory(std::string_view title,
                                                                 std::unique_ptr<orvo_ui::Widget> answer,
                                                                 std::unique_ptr<orvo_ui::Widget> accessory,
                                                                 std::unique_ptr<orvo_ui::Widget> body);
[[nodiscard]] orvo_ui::Card card_surface(std::string_view title, std::unique_ptr<orvo_ui::Widget> body);

}  // namespace settings::widget_support
