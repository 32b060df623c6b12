/*
 * QrWidget encodes a payload held as a SecretString into a square grid of dark and light modules
 * using libqrencode. The library is loaded at runtime on first use and kept for the life of the
 * process. Each set_payload re-encodes at once. On failure, width_ is 0 and error_ holds a
 * message, which measure and draw show as text in place of the code. Module bytes and the
 * encoder's buffer are zeroed before reuse or release. The destructor wipes both and then passes
 * what remains to an optional test observer.
 */
#include "orvo_ui/widgets/qr_widget.h"

#include <string.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <expected>

#include <qrencode.h>

#include "orvo_runtime/shared_library.h"
#include "widgets/node_support.h"

namespace orvo_ui {
namespace {

constexpr float kErrorTextSize = 12;
constexpr float kErrorTextWidth = 200;

// Level 1, and any value above 3, maps to M.
QRecLevel to_level(std::uint8_t level) {
  switch (level) {
    case 0: return QR_ECLEVEL_L;
    case 2: return QR_ECLEVEL_Q;
    case 3: return QR_ECLEVEL_H;
    default: return QR_ECLEVEL_M;
  }
}

// The encoder reports failures through errno; these are its own words for them.
std::string encoder_error(int error) {
  switch (error) {
    case ERANGE: return "input data is too large";
    case EINVAL: return "invalid input object";
    case ENOMEM: return "unable to allocate memory for input objects";
    // Any other errno value uses the system's message for it.
    default: return std::strerror(error);
  }
}

// The encoder's library is loaded when the first code is made (a page that shows one opens), not at
// start.
struct Encoder {
  // Function pointers typed exactly as the library's functions, bound by symbol name when the
  // library loads.
  decltype(&QRcode_encodeString) encode_string = nullptr;
  decltype(&QRcode_encodeData) encode_data = nullptr;
  decltype(&QRcode_free) free = nullptr;
};

const std::expected<Encoder, std::string>& encoder() {
  // A function-local static is initialised once, even with concurrent first calls. A load failure
  // is cached as well, so it is not retried, and every widget reports the same error.
  static const std::expected<Encoder, std::string> loaded = []() -> std::expected<Encoder, std::string> {
    constexpr const char* kLibrary = "libqrencode.so.4";
    auto library = orvo_runtime::SharedLibrary::open(kLibrary);
    if (!library) return std::unexpected(library.error());
    Encoder api;
    // A missing symbol makes the whole load fail.
    if (!library->bind(api.encode_string, "QRcode_encodeString") ||
        !library->bind(api.encode_data, "QRcode_encodeData") || !library->bind(api.free, "QRcode_free")) {
      return std::unexpected(std::string("could not load ") + kLibrary + ": a function is missing");
    }
    return api;
  }();
  return loaded;
}

QrWidget::DropObserver& drop_observer() {
  // One observer is shared by every widget in the process; it starts empty, so destructors skip
  // the call.
  static QrWidget::DropObserver observer;
  return observer;
}

}  // namespace

QrWidget::QrWidget(std::string_view payload) { set_payload(payload); }

QrWidget::QrWidget(orvo_secret::SecretString payload) { set_payload(std::move(payload)); }

QrWidget::~QrWidget() {
  payload_.wipe();
  wipe_modules();
  // The observer is called after wiping, so a test can check that the payload storage and modules_
  // no longer hold the data.
  if (const DropObserver& observer = drop_observer()) observer(payload_.storage_for_testing(), modules_);
}

void QrWidget::set_drop_observer_for_testing(DropObserver observer) { drop_observer() = std::move(observer); }

void QrWidget::set_payload(std::string_view payload) { set_payload(orvo_secret::SecretString(payload)); }

void QrWidget::set_payload(orvo_secret::SecretString payload) {
  payload_ = std::move(payload);
  // payloads_ counts every payload set, including the one from the constructor.
  ++payloads_;
  encode();
}

void QrWidget::wipe_modules() {
  // explicit_bzero is used because a plain memset before reuse could be optimised away; the size
  // is kept and encode() resizes or clears afterwards.
  if (!modules_.empty()) explicit_bzero(modules_.data(), modules_.size());
}

void QrWidget::encode() {
  wipe_modules();
  const auto& api = encoder();
  if (!api) {
    width_ = 0;
    modules_.clear();
    error_ = api.error();
    return;
  }
  // errno is cleared so a failure is only blamed on an errno the encoder set; when it stays 0,
  // EINVAL is reported instead.
  errno = 0;
  QRcode* code = nullptr;
  // encode_string reads up to the first NUL, so a payload with an embedded NUL would be cut short;
  // such payloads go to encode_data with an explicit length.
  if (payload_.view().find('\0') == std::string_view::npos) {
    // Mixed modes: digit and upper-case runs pack tighter; everything else is encoded byte by byte.
    code = api->encode_string(payload_.c_str(), 0, to_level(level_), QR_MODE_8, 1);
  } else {
    // Version 0 in both calls lets the encoder choose the smallest version that fits the data at
    // the chosen level.
    code = api->encode_data(static_cast<int>(payload_.size()), reinterpret_cast<const unsigned char*>(payload_.data()),
                            0, to_level(level_));
  }
  if (code == nullptr) {
    width_ = 0;
    modules_.clear();
    error_ = encoder_error(errno != 0 ? errno : EINVAL);
    return;
  }
  width_ = static_cast<std::uint64_t>(code->width);
  // The grid is width × width; for example, width 21 gives 441 modules.
  const std::size_t count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  modules_.resize(count);
  // Only the low bit of each encoder byte is kept, 1 for dark and 0 for light; the other bits are
  // dropped.
  for (std::size_t i = 0; i < count; ++i) modules_[i] = code->data[i] & 1;
  error_.reset();
  // The encoder's own buffer is zeroed before it is freed, since it also holds a pattern derived
  // from the payload.
  explicit_bzero(code->data, count);
  api->free(code);
}

NodeId QrWidget::build_layout(LayoutTree& tree, LayoutContext&, NodeMap& nodes) {
  Style style;
  // No shrinking, so the code keeps its full size.
  style.flex_shrink = 0;
  return node_support::measured_leaf(tree, style, nodes, *this);
}

Size QrWidget::measure(KnownSize known, AvailableSize, TextRenderer& text) {
  Size natural;
  if (width_ > 0) {
    // The side is the module count plus the quiet zone on both sides, times kModulePoints; for
    // example, 21 modules with a quiet zone of 4 gives 29 cells.
    const float side = static_cast<float>(width_ + 2 * quiet_zone_) * kModulePoints;
    natural = {side, side};
  } else if (error_) {
    // With no code, the error text is sized wrapped at kErrorTextWidth; with neither a code nor an
    // error, the natural size is zero.
    natural = text.measure(*error_, true, text.renderer_input_style(TextStyle{kErrorTextSize}), kErrorTextWidth);
  }
  // Dimensions fixed by the layout override the natural size.
  return {known.width.value_or(natural.width), known.height.value_or(natural.height)};
}

void QrWidget::apply_layout(const LayoutTree& tree, NodeId node, double x, double y) {
  rect_ = node_support::laid_out_rect(tree, node, x, y);
}

void QrWidget::draw(Scene& scene, Affine transform, TextRenderer& text, const Theme& theme, const PresenceContext&) {
  if (width_ == 0) {
    if (error_) {
      text.draw_text(scene, *error_, true, text.renderer_input_style(TextStyle{kErrorTextSize}),
                     static_cast<float>(rect_.width()) + 0.5f, theme.danger,
                     transform * Affine::translate(rect_.x0, rect_.y0));
    }
    return;
  }
  const double cells = static_cast<double>(width_ + 2 * quiet_zone_);
  // The code is square, so the smaller side of the rect limits it.
  const double side = std::min(rect_.width(), rect_.height());
  // Whole points per module when there is room for them, so module edges stay sharp.
  double module = side / cells;
  // For example, a side of 100 over 29 cells gives 3.448, which becomes 3; the code is then 87
  // wide and centred with 6.5 on each side. Below 1 point per module, the fraction is kept so the
  // code still fits.
  if (module >= 1) module = std::floor(module);
  const double code_side = module * cells;
  const double left = rect_.x0 + (rect_.width() - code_side) / 2;
  const double top = rect_.y0 + (rect_.height() - code_side) / 2;
  // Dark on light whatever the theme: readers expect it.
  scene.fill(RoundedRect::from_rect(Rect::from_origin_size(left, top, code_side, code_side), module), Color::rgb(0xffffff),
             transform);
  // Dark modules are gathered into one path, with one rectangle per horizontal run of dark cells,
  // and filled in a single call.
  Path dark;
  const double origin_x = left + module * static_cast<double>(quiet_zone_);
  const double origin_y = top + module * static_cast<double>(quiet_zone_);
  for (std::uint64_t row = 0; row < width_; ++row) {
    std::uint64_t col = 0;
    while (col < width_) {
      // Modules are stored row by row, so a cell's index is row × width_ + col.
      if (modules_[row * width_ + col] == 0) {
        ++col;
        continue;
      }
      // end is exclusive: it stops at the first light cell after the run, or at width_.
      std::uint64_t end = col;
      while (end < width_ && modules_[row * width_ + end] != 0) ++end;
      const double x0 = origin_x + module * static_cast<double>(col);
      const double x1 = origin_x + module * static_cast<double>(end);
      const double y0 = origin_y + module * static_cast<double>(row);
      dark.move_to({x0, y0}).line_to({x1, y0}).line_to({x1, y0 + module}).line_to({x0, y0 + module}).close();
      col = end;
    }
  }
  // A code with no dark cells skips the fill.
  if (!dark.elements.empty()) scene.fill(std::move(dark), Color::rgb(0x000000), transform);
}

std::optional<AccessibilityNode> QrWidget::accessibility() const {
  // The payload may hold a secret (a network password); it is not exposed.
  AccessibilityNode node = AccessibilityNode{}.with_label(label_).with_id(id_);
  // The encoding error is exposed as the description, since nothing else is shown in its place.
  if (error_) node = std::move(node).with_description(*error_);
  return node;
}

}  // namespace orvo_ui
