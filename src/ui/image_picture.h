// A widget that paints an image its owner draws on demand (a plot window's
// picture, the global fit's figure), white where the image does not reach.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <utility>

namespace morlan {

class ImagePicture : public QWidget {
 public:
  // `image` is asked for on every paint; it may draw anew at the widget's size.
  ImagePicture(std::function<const QImage&()> image, QWidget* parent)
      : QWidget(parent), image_(std::move(image)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<const QImage&()> image_;
};

}  // namespace morlan
