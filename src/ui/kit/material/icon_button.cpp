/*
 * Builds both kinds of round button through one helper, which sets the button's size, padding and
 * callback and gives it an Image as its child; the public functions differ only in the image
 * fields they fill.
 */
#include "ui/kit/material/icon_button.h"

#include "ui/kit/material/button.h"
#include "ui/kit/material/image.h"

namespace kit {

namespace {
Button* roundButton(ImageFields image, std::function<void()> onTap) {
  image.fit = BoxFit::cover;
  ButtonFields f;
  f.type = ButtonType::simple;
  f.width = 36;
  f.height = 36;
  f.padding = QMarginsF(0, 0, 0, 0);
  f.onChoose = std::move(onTap);
  f.child = new Image(std::move(image));
  // The button is created without a parent, so the caller has to give it one or delete it.
  return new Button(std::move(f));
}
}  // namespace

Button* tabButton(const IconData& icon, std::function<void()> onTap, std::optional<QColor> color) {
  ImageFields img;
  img.icon = icon;
  img.color = color;
  return roundButton(std::move(img), std::move(onTap));
}

Button* playButton(const IconData& icon, std::function<void()> onTap, double angle) {
  ImageFields img;
  img.icon = icon;
  img.angle = angle;
  return roundButton(std::move(img), std::move(onTap));
}

}  // namespace kit
