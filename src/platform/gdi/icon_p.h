#pragma once
class QImage;
namespace plat::detail {
const QImage* iconImage(int iconId);
}
