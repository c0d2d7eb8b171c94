#include "shell/InteractionForm.h"

#include <array>
#include <string_view>

#include "shell/FenetreForm.h"

namespace abc::shell {

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 134;
// Offset from the main window's top-left corner.
constexpr int kOffsetLeft = 10;
constexpr int kOffsetTop = 18;

// The help text, one entry a line; the empty lines space the three parts.
constexpr std::array<std::string_view, 10> kHelpLines = {
    "travail en cours",
    "",
    "",
    "",
    "sont réactives :",
    "",
    "",
    "les flèches du clavier",
    "",
    "la touche Echap ou Esc pour quitter",
};

}  // namespace

TInteraction::TInteraction(TApplication& application) : TForm(application, "Interaction") {
  const ObjectDescription& d = Description();
  // The timer starts counting now, at the start of the window's construction.
  Timer1 = std::make_unique<TTimer>(application, d.Child("Timer1"));
  RichEdit = std::make_unique<TRichEdit>(*this, nullptr, *d.Child("RichEdit"));
  FormHandlers handlers;
  handlers.notify = {{"FormCreate", [this](void* sender) { FormCreate(sender); }},
                     {"Timer1Timer", [this](void* sender) { Timer1Timer(sender); }}};
  BindHandlers(handlers, {Timer1.get()});
}

void TInteraction::FormCreate(void*) {
  // The window's size and place on the screen, where the scale enlarges
  // them; the text area keeps the piece's own pixels.
  const PixelScale scale = Scale();
  SetWidth(scale.ToScreen(kWidth));
  SetHeight(scale.ToScreen(kHeight));
  SetLeft(Fenetre->Left() + scale.ToScreen(kOffsetLeft));
  SetTop(Fenetre->Top() + scale.ToScreen(kOffsetTop));
  // No pointer over the window. The text area has no window of its own and
  // shows the window's pointer, so it needs no setting of its own.
  Cursor = kCursorNone;
  RichEdit->SetLeft(0);
  RichEdit->SetWidth(ClientWidth() - RichEdit->Left());
  RichEdit->SetHeight(ClientHeight());
  RichEdit->SetTop(0);
  RichEdit->Lines.Clear();
  for (std::string_view line : kHelpLines) RichEdit->Lines.Add(std::string(line));
}

void TInteraction::Timer1Timer(void*) {
  Close();
}

}  // namespace abc::shell
