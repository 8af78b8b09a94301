#include "engine/ui/gui.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <set>

#include "engine/core/device.h"
#include "engine/core/text.h"
#include "engine/input/input.h"
#include "engine/render/gui_library.h"
#include "engine/render/screen.h"
#include "engine/render/texture.h"
#include "engine/ui/ui_system.h"

namespace engine::ui {

namespace {

// The font atlas every device's context shares: built once on first use and only read
// afterwards (the passes of all devices take turns under the library's lock).
ImFontAtlas& SharedFontAtlas() {
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();
    a->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    a->GetTexDataAsRGBA32(&pixels, &width, &height);
    return a;
  }();
  return *atlas;
}

// Keys the library edits text with; Return, Tab and Escape stay with the game's code.
constexpr std::array<input::KeyCode, 5> kEditKeys = {input::KeyCode::Backspace, input::KeyCode::ArrowLeft,
                                                      input::KeyCode::ArrowRight, input::KeyCode::ArrowUp,
                                                      input::KeyCode::ArrowDown};

ImU32 ToImColor(Color c) {
  const Color32 c32 = Color32::FromColor(c);
  return IM_COL32(c32.r, c32.g, c32.b, c32.a);
}

Color Clamped(Color c) {
  return {Mathf::Clamp01(c.r), Mathf::Clamp01(c.g), Mathf::Clamp01(c.b), Mathf::Clamp01(c.a)};
}

// The device's GUI context and the state of its pass.
class GuiSystem {
 public:
  explicit GuiSystem(Device& device) : device_(device) {
    std::lock_guard<std::mutex> turn(render::GuiLibraryLock());
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext(&SharedFontAtlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.KeyMap[ImGuiKey_Backspace] = static_cast<int>(input::KeyCode::Backspace);
    io.KeyMap[ImGuiKey_LeftArrow] = static_cast<int>(input::KeyCode::ArrowLeft);
    io.KeyMap[ImGuiKey_RightArrow] = static_cast<int>(input::KeyCode::ArrowRight);
    io.KeyMap[ImGuiKey_UpArrow] = static_cast<int>(input::KeyCode::ArrowUp);
    io.KeyMap[ImGuiKey_DownArrow] = static_cast<int>(input::KeyCode::ArrowDown);
    ImGui::SetCurrentContext(previous);
    device.AddPhaseHandler(Phase::BeforeGui, [this](Device&) { Open(); });
    device.AddPhaseHandler(Phase::AfterGui, [this](Device&) { Close(); });
  }
  ~GuiSystem() {
    std::unique_lock<std::mutex> turn =
        libraryOpen_ ? std::move(turn_) : std::unique_lock<std::mutex>(render::GuiLibraryLock());
    if (libraryOpen_) ImGui::SetCurrentContext(nullptr);
    // Leaves the current context null when it was this one.
    ImGui::DestroyContext(context_);
  }
  GuiSystem(const GuiSystem&) = delete;
  GuiSystem& operator=(const GuiSystem&) = delete;

  static GuiSystem* Active(const char* what) {
    Device* device = Device::Current();
    if (device == nullptr) return nullptr;
    GuiSystem& gui = device->Local<GuiSystem>();
    if (!gui.open_) {
      if (!gui.warned_) {
        gui.warned_ = true;
        device->log().Write(LogLevel::Warning, std::string("GUI: ") + what + " called outside the GUI pass did nothing");
      }
      return nullptr;
    }
    if (!gui.libraryOpen_) gui.OpenLibrary();
    ImGui::SetCurrentContext(gui.context_);
    return &gui;
  }
  // The current device's GUI (made on first use), or null when no device is current.
  static GuiSystem* OfCurrentDevice() {
    Device* device = Device::Current();
    return device == nullptr ? nullptr : &device->Local<GuiSystem>();
  }

  // The pass's inputs are read at its start. The library's frame (and the process-wide lock it
  // needs) opens with them at once on a device that has used the GUI, and otherwise at the
  // first wrapper call: a device that never draws a GUI (a phone in the menu) never waits for
  // the lock. Until then the pass keeps what the library would have kept of the passes it did
  // not see (how long the button and each key have been held, the pointer before), and hands
  // that to the context before its first frame, so a touch or key held from earlier is neither
  // a new press nor a fresh hold.
  void Open() {
    input::InputState& input = input::DeviceInput::Of(device_);
    const render::Screen& screen = render::Screen::Of(device_);
    before_ = now_;
    screenHeight_ = static_cast<float>(screen.height());
    now_.displaySize = ImVec2(static_cast<float>(screen.width()), screenHeight_);
    const double dt = device_.time().unscaledDt;
    now_.deltaTime = dt > 1e-6 ? static_cast<float>(dt) : 1e-6f;  // the library refuses a zero step
    Vector2 pointer = input.mousePosition();
    bool held = input.GetMouseButton(0);
    pressed_ = input.GetMouseButtonDown(0);
    if (input.touchCount() > 0) {
      const input::Touch touch = input.GetTouch(0);
      pointer = touch.position;
      held = touch.phase != input::TouchPhase::Ended && touch.phase != input::TouchPhase::Canceled;
      pressed_ = touch.phase == input::TouchPhase::Began;
    }
    pointer_ = {pointer.x, screenHeight_ - pointer.y};
    now_.mousePos = ImVec2(pointer_.x, pointer_.y);
    now_.mouseDown = held;
    for (std::size_t k = 0; k < kEditKeys.size(); ++k) now_.keysDown[k] = input.GetKey(kEditKeys[k]);
    // As the library counts a hold: 0 on the frame it begins, -1 while up.
    auto heldFor = [&](bool down, float was) { return down ? (was < 0.0f ? 0.0f : was + now_.deltaTime) : -1.0f; };
    now_.mouseDownFor = heldFor(now_.mouseDown, before_.mouseDownFor);
    for (std::size_t k = 0; k < kEditKeys.size(); ++k) {
      now_.keysDownFor[k] = heldFor(now_.keysDown[k], before_.keysDownFor[k]);
    }
    now_.valid = true;
    typed_ = UiSystem::Of(device_).typedText();
    charsFed_ = false;
    consumed_.clear();
    itemCount_ = 0;
    stack_.clear();
    areas_ = 0;
    rows_ = 0;
    focusedLast_.swap(focusedNow_);  // both keep their storage
    focusedNow_.clear();
    open_ = true;
    if (usedLibrary_ || everyPass_) OpenLibrary();
  }

  void OpenLibrary() {
    if (!turn_.owns_lock()) turn_.lock();  // held until the pass closes
    ImGui::SetCurrentContext(context_);
    if (!usedLibrary_ && before_.valid) {
      ImGuiIO& io = ImGui::GetIO();
      io.MousePosPrev = before_.mousePos;
      io.MouseDownDuration[0] = before_.mouseDownFor;
      for (std::size_t k = 0; k < kEditKeys.size(); ++k) {
        io.KeysDownDuration[static_cast<int>(kEditKeys[k])] = before_.keysDownFor[k];
      }
    }
    Feed(now_);
    ImGui::NewFrame();
    libraryOpen_ = true;
    usedLibrary_ = true;
  }

  void Close() {
    if (!open_) return;
    open_ = false;
    items_.resize(itemCount_);
    if (!libraryOpen_) return;
    ImGui::SetCurrentContext(context_);
    while (!stack_.empty()) Pop();
    ImGui::Render();
    libraryOpen_ = false;
    ImGui::SetCurrentContext(nullptr);
    turn_.unlock();
  }

  // The skin's style of that name, or null.
  const GUIStyle* Style(std::string_view name) const { return skin_ ? skin_->Find(name) : nullptr; }
  // The text colour of the skin's style (white without one).
  Color TextColor(std::string_view name) const {
    const GUIStyle* look = Style(name);
    return look == nullptr ? Color::white : look->textColor;
  }

  // --- Layout ------------------------------------------------------------------------------
  struct Frame {
    bool area = false;  // else a horizontal row
    int row = 0;        // the row's number in this pass
    int items = 0;
    float fixedWidth = 0.0f;  // widths of the row's items that do not stretch
  };

  void BeforeItem() {
    if (stack_.empty() || stack_.back().area) return;
    Frame& row = stack_.back();
    if (row.items++ > 0) ImGui::SameLine();
  }
  void AfterFixedItem() {
    if (stack_.empty() || stack_.back().area) return;
    Frame& row = stack_.back();
    row.fixedWidth += ImGui::GetItemRectSize().x + ImGui::GetStyle().ItemSpacing.x;
  }
  // The free width of the current row, from the widths its fixed items had last pass.
  float StretchWidth() const {
    const float available = ImGui::GetContentRegionAvail().x;
    if (stack_.empty() || stack_.back().area) return available;
    auto it = rowFixedLast_.find(stack_.back().row);
    const float fixed = it == rowFixedLast_.end() ? 0.0f : it->second;
    return std::max(1.0f, available - fixed);
  }

  void PushArea(Rect rect) {
    ImGui::SetNextWindowPos(ImVec2(rect.x, rect.y));
    ImGui::SetNextWindowSize(ImVec2(rect.width, rect.height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;
    char id[32];
    std::snprintf(id, sizeof id, "##area%d", areas_++);
    ImGui::Begin(id, nullptr, flags);
    stack_.push_back(Frame{true, 0, 0, 0.0f});
    Add(GUIDrawItem::Kind::Area, rect, "", "");
  }
  void PushRow() {
    ImGui::BeginGroup();
    stack_.push_back(Frame{false, rows_++, 0, 0.0f});
  }
  void Pop() {
    const Frame frame = stack_.back();
    stack_.pop_back();
    if (frame.area) {
      ImGui::End();
      ImGui::PopStyleVar(2);
    } else {
      ImGui::EndGroup();
      rowFixedLast_[frame.row] = frame.fixedWidth;
    }
  }
  // Pops down to and including the innermost frame of that kind; false when there is none.
  bool PopTo(bool area) {
    bool found = false;
    for (const Frame& f : stack_) found = found || f.area == area;
    if (!found) return false;
    while (!stack_.empty()) {
      const bool last = stack_.back().area == area;
      Pop();
      if (last) break;
    }
    return true;
  }

  // The pass's next draw item, in the slot (and string storage) of the last pass's when there
  // is one, so that a steady GUI allocates nothing.
  void Add(GUIDrawItem::Kind kind, Rect rect, std::string_view text, std::string_view style,
           const std::shared_ptr<render::Texture>& texture = nullptr, Color tint = Color::white) {
    GUIDrawItem& item = itemCount_ < items_.size() ? items_[itemCount_] : items_.emplace_back();
    ++itemCount_;
    item.kind = kind;
    item.rect = rect;
    item.text.assign(text);
    item.style.assign(style);
    item.texture = texture;
    item.tint = Clamped(color_ * tint);
  }
  // `text` with a terminating zero for the library, in storage kept from call to call.
  const char* Terminated(std::string_view prefix, std::string_view text) {
    scratch_.assign(prefix);
    scratch_.append(text);
    return scratch_.c_str();
  }
  static Rect ItemRect() {
    const ImVec2 lo = ImGui::GetItemRectMin();
    const ImVec2 hi = ImGui::GetItemRectMax();
    return Rect::MinMaxRect(lo.x, lo.y, hi.x, hi.y);
  }

  // The frame's typed characters go to the field being edited, once, without consumed keys.
  void FeedCharacters() {
    if (charsFed_) return;
    charsFed_ = true;
    std::string text;
    for (char c : typed_) {
      if (c == '\n' || c == '\r' || c == 27) continue;
      if (c == '\t' && consumed_.contains(input::KeyCode::Tab)) continue;
      text.push_back(c);
    }
    if (!text.empty()) ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  }

  // What the library is told at the start of a frame.
  struct Inputs {
    bool valid = false;
    ImVec2 displaySize;
    float deltaTime = 0.0f;
    ImVec2 mousePos;
    bool mouseDown = false;
    std::array<bool, kEditKeys.size()> keysDown{};
    // Seconds held as the library's frame of these inputs would count them.
    float mouseDownFor = -1.0f;
    std::array<float, kEditKeys.size()> keysDownFor = Up();
  };
  static constexpr std::array<float, kEditKeys.size()> Up() {
    std::array<float, kEditKeys.size()> up{};
    for (float& f : up) f = -1.0f;
    return up;
  }
  static void Feed(const Inputs& in) {
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = in.displaySize;
    io.DeltaTime = in.deltaTime;
    io.MousePos = in.mousePos;
    io.MouseDown[0] = in.mouseDown;
    for (std::size_t k = 0; k < kEditKeys.size(); ++k) io.KeysDown[static_cast<int>(kEditKeys[k])] = in.keysDown[k];
  }

  Device& device_;
  ImGuiContext* context_ = nullptr;
  std::unique_lock<std::mutex> turn_{render::GuiLibraryLock(), std::defer_lock};
  bool open_ = false;         // inside the device's GUI pass
  bool libraryOpen_ = false;  // the library's frame is open (and the lock held)
  bool usedLibrary_ = false;  // a pass has opened the library's frame before
  bool everyPass_ = false;    // testing: the library's frame opens at every pass's start
  Inputs now_;     // this pass's
  Inputs before_;  // the pass before's
  bool warned_ = false;
  float screenHeight_ = 0.0f;
  Vector2 pointer_;
  bool pressed_ = false;
  std::string typed_;
  bool charsFed_ = false;
  std::set<input::KeyCode> consumed_;
  std::vector<GUIDrawItem> items_;  // the first itemCount_ are this (or the last) pass's
  std::size_t itemCount_ = 0;
  std::string scratch_;
  std::vector<Frame> stack_;
  int areas_ = 0;
  int rows_ = 0;
  std::map<int, float> rowFixedLast_;
  std::string pendingFocus_;
  std::string focusedNow_;
  std::string focusedLast_;
  Color color_ = Color::white;
  std::shared_ptr<const GUISkin> skin_;
};

// Style variables for the GUI colour around one widget.
class Tinted {
 public:
  explicit Tinted(Color color) {
    const Color c = Clamped(color);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, c.a);
    const ImVec4 text = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(text.x * c.r, text.y * c.g, text.z * c.b, text.w));
  }
  ~Tinted() {
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
  }
  Tinted(const Tinted&) = delete;
  Tinted& operator=(const Tinted&) = delete;
};

}  // namespace

// --- GUISkin ------------------------------------------------------------------------------------

const GUIStyle* GUISkin::Find(std::string_view style) const {
  auto it = styles.find(style);
  return it == styles.end() ? nullptr : &it->second;
}

// --- GUI ------------------------------------------------------------------------------------------

Color GUI::color() {
  GuiSystem* gui = GuiSystem::OfCurrentDevice();
  return gui == nullptr ? Color::white : gui->color_;
}

void GUI::SetColor(Color color) {
  if (GuiSystem* gui = GuiSystem::OfCurrentDevice()) gui->color_ = color;
}

std::shared_ptr<const GUISkin> GUI::skin() {
  GuiSystem* gui = GuiSystem::OfCurrentDevice();
  return gui == nullptr ? nullptr : gui->skin_;
}

void GUI::SetSkin(std::shared_ptr<const GUISkin> skin) {
  if (GuiSystem* gui = GuiSystem::OfCurrentDevice()) gui->skin_ = std::move(skin);
}

void GUI::FocusControl(std::string_view name) {
  if (GuiSystem* gui = GuiSystem::Active("FocusControl")) gui->pendingFocus_ = std::string(name);
}

std::string GUI::GetNameOfFocusedControl() {
  GuiSystem* gui = GuiSystem::OfCurrentDevice();
  if (gui == nullptr) return {};
  return gui->open_ && !gui->focusedNow_.empty() ? gui->focusedNow_ : gui->focusedLast_;
}

void GUI::RemoveKeyboardFocus() {
  GuiSystem* gui = GuiSystem::Active("RemoveKeyboardFocus");
  if (gui == nullptr) return;
  gui->pendingFocus_.clear();
  gui->focusedNow_.clear();
  gui->focusedLast_.clear();
  ImGui::ClearActiveID();
}

bool GUI::KeyDown(input::KeyCode key) {
  GuiSystem* gui = GuiSystem::Active("KeyDown");
  if (gui == nullptr || gui->consumed_.contains(key)) return false;
  if (input::DeviceInput::Of(gui->device_).GetKeyDown(key)) return true;
  return key == input::KeyCode::Tab && gui->typed_.find('\t') != std::string::npos;
}

void GUI::UseKey(input::KeyCode key) {
  if (GuiSystem* gui = GuiSystem::Active("UseKey")) gui->consumed_.insert(key);
}

void GUI::DrawTexture(Rect rect, const std::shared_ptr<render::Texture>& texture, Color tint) {
  GuiSystem* gui = GuiSystem::Active("DrawTexture");
  if (gui == nullptr || texture == nullptr) return;
  const Color drawn = Clamped(gui->color_ * tint);
  ImGui::GetForegroundDrawList()->AddImage(static_cast<ImTextureID>(texture.get()), ImVec2(rect.x, rect.y),
                                           ImVec2(rect.x + rect.width, rect.y + rect.height), ImVec2(0, 0),
                                           ImVec2(1, 1), ToImColor(drawn));
  gui->Add(GUIDrawItem::Kind::Texture, rect, texture->name, "", texture, tint);
}

void GUI::Label(Rect rect, std::string_view text) {
  GuiSystem* gui = GuiSystem::Active("Label");
  if (gui == nullptr) return;
  const Color tint = gui->TextColor("label");
  ImGui::GetForegroundDrawList()->AddText(ImVec2(rect.x, rect.y), ToImColor(Clamped(gui->color_ * tint)), text.data(),
                                          text.data() + text.size());
  gui->Add(GUIDrawItem::Kind::Label, rect, text, "label", nullptr, tint);
}

Vector2 GUI::pointerPosition() {
  GuiSystem* gui = GuiSystem::OfCurrentDevice();
  return gui == nullptr ? Vector2::zero : gui->pointer_;
}

bool GUI::primaryButtonDown() {
  GuiSystem* gui = GuiSystem::OfCurrentDevice();
  return gui != nullptr && gui->open_ && gui->pressed_;
}

bool GUI::inPass() {
  GuiSystem* gui = GuiSystem::OfCurrentDevice();
  return gui != nullptr && gui->open_;
}

const std::vector<GUIDrawItem>& GUI::drawData(Device& device) { return device.Local<GuiSystem>().items_; }

// --- GUILayout ---------------------------------------------------------------------------------------

void GUILayout::BeginArea(Rect rect) {
  if (GuiSystem* gui = GuiSystem::Active("BeginArea")) gui->PushArea(rect);
}

void GUILayout::EndArea() {
  GuiSystem* gui = GuiSystem::Active("EndArea");
  if (gui != nullptr && !gui->PopTo(true)) gui->device_.log().Write(LogLevel::Warning, "GUI: EndArea without BeginArea was ignored");
}

void GUILayout::BeginHorizontal() {
  GuiSystem* gui = GuiSystem::Active("BeginHorizontal");
  if (gui == nullptr) return;
  gui->BeforeItem();
  gui->PushRow();
}

void GUILayout::EndHorizontal() {
  GuiSystem* gui = GuiSystem::Active("EndHorizontal");
  if (gui != nullptr && !gui->PopTo(false)) {
    gui->device_.log().Write(LogLevel::Warning, "GUI: EndHorizontal without BeginHorizontal was ignored");
  }
}

std::string GUILayout::TextField(std::string_view name, std::string& text) {
  GuiSystem* gui = GuiSystem::Active("TextField");
  if (gui == nullptr) return text;
  gui->BeforeItem();
  if (!gui->pendingFocus_.empty() && gui->pendingFocus_ == name) {
    ImGui::SetKeyboardFocusHere();
    gui->pendingFocus_.clear();
  }
  gui->FeedCharacters();
  const Color tint = gui->TextColor("textfield");
  Tinted tinted(gui->color_ * tint);
  ImGui::SetNextItemWidth(gui->StretchWidth());
  ImGui::InputText(gui->Terminated("##", name), &text, ImGuiInputTextFlags_AllowTabInput);
  if (ImGui::IsItemActive()) gui->focusedNow_.assign(name);
  gui->Add(GUIDrawItem::Kind::TextField, GuiSystem::ItemRect(), name, "textfield", nullptr, tint);
  return text;
}

bool GUILayout::Button(std::string_view text, std::string_view style) {
  GuiSystem* gui = GuiSystem::Active("Button");
  if (gui == nullptr) return false;
  gui->BeforeItem();
  const GUIStyle* look = gui->Style(style);
  const Color tint = look == nullptr ? Color::white : look->textColor;
  const bool stretch = look != nullptr && look->stretchWidth;
  Tinted tinted(gui->color_ * tint);
  const bool pressed =
      ImGui::Button(gui->Terminated("", text), ImVec2(stretch ? gui->StretchWidth() : 0.0f, 0.0f));
  if (!stretch) gui->AfterFixedItem();
  gui->Add(GUIDrawItem::Kind::Button, GuiSystem::ItemRect(), text, style, nullptr, tint);
  return pressed;
}

void GUILayout::Label(std::string_view text) {
  GuiSystem* gui = GuiSystem::Active("Label");
  if (gui == nullptr) return;
  gui->BeforeItem();
  const Color tint = gui->TextColor("label");
  Tinted tinted(gui->color_ * tint);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  gui->AfterFixedItem();
  gui->Add(GUIDrawItem::Kind::Label, GuiSystem::ItemRect(), text, "label", nullptr, tint);
}

// --- GUIUtility ------------------------------------------------------------------------------------------

namespace {
float ScreenHeight() {
  Device* device = Device::Current();
  return device == nullptr ? 0.0f : static_cast<float>(render::Screen::Of(*device).height());
}
}  // namespace

Vector2 GUIUtility::ScreenToGUIPoint(Vector2 screen) { return {screen.x, ScreenHeight() - screen.y}; }
Vector2 GUIUtility::GUIToScreenPoint(Vector2 gui) { return {gui.x, ScreenHeight() - gui.y}; }
Rect GUIUtility::ScreenToGUIRect(Rect screen) {
  return {screen.x, ScreenHeight() - screen.y - screen.height, screen.width, screen.height};
}

void InstallGui(Device& device) { device.Local<GuiSystem>(); }

void SetGuiLibraryEveryPass(Device& device, bool on) { device.Local<GuiSystem>().everyPass_ = on; }

}  // namespace engine::ui
