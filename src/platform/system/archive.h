#pragma once
// An archive: an open file and the direction in which an object's
// serialization runs over it. The object reads or writes the file itself,
// from the file's present position.
#include "platform/system/binaryfile.h"

namespace plat {

class Archive {
public:
    enum class Direction { Store, Load };

    Archive(BinaryFile& file, Direction direction) : file_(file), direction_(direction) {}

    bool isStoring() const { return direction_ == Direction::Store; }
    bool isLoading() const { return direction_ == Direction::Load; }
    BinaryFile& file() const { return file_; }

private:
    BinaryFile& file_;
    Direction direction_;
};

} // namespace plat
