/*
 * Paints white first because the widget is opaque and gets no background from Qt.
 */
#include "ui/image_picture.h"

#include <QPaintEvent>
#include <QPainter>

namespace morlan {

void ImagePicture::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::white);
  painter.drawImage(0, 0, image_());
}

}  // namespace morlan
