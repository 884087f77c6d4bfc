#include "tools/gaugehost/scenario/ReferencePicture.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace gaugehost {
namespace {

// A run shorter than this is compared among its neighbours as part of a stretch: a piece of its own
// costs more in the comparison's loop than reading its pixels does.
constexpr int shortestRun = 64;
// A row in more pieces than this is compared whole, for the same reason.
constexpr size_t mostPieces = 8;

bool equal(const uint32_t* a, const uint32_t* b, size_t pixels) noexcept {
    return std::memcmp(a, b, pixels * sizeof(uint32_t)) == 0;
}

} // namespace

ReferencePicture::ReferencePicture(os::PngPicture picture) : picture_(std::move(picture)) {
    rows_.reserve(static_cast<size_t>(height()));
    for (int y = 0; y < height(); ++y) {
        planRow(y);
    }
    pieces_.shrink_to_fit();
}

void ReferencePicture::planRow(int y) {
    RowPlan plan;
    plan.firstPiece = static_cast<uint32_t>(pieces_.size());
    const auto width = static_cast<size_t>(this->width());
    const uint32_t* pixels = row(y);
    plan.likeAbove = y > 0 && equal(pixels, row(y - 1), width);
    std::vector<Piece> pieces;
    size_t stretchStart = 0;
    for (size_t x = 0; x < width && pieces.size() <= mostPieces;) {
        size_t end = x + 1;
        while (end < width && pixels[end] == pixels[x]) {
            ++end;
        }
        if (end - x >= static_cast<size_t>(shortestRun)) {
            if (x > stretchStart) {
                pieces.push_back({static_cast<uint32_t>(x - stretchStart), 0, false});
            }
            pieces.push_back({static_cast<uint32_t>(end - x), pixels[x], true});
            stretchStart = end;
        }
        x = end;
    }
    if (stretchStart < width) {
        pieces.push_back({static_cast<uint32_t>(width - stretchStart), 0, false});
    }
    const bool anyRun = std::any_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.run; });
    if (anyRun && pieces.size() <= mostPieces) {
        plan.pieces = static_cast<uint32_t>(pieces.size());
        pieces_.insert(pieces_.end(), pieces.begin(), pieces.end());
    }
    rows_.push_back(plan);
}

bool ReferencePicture::rowEquals(int y, const uint32_t* have, const uint32_t* above,
                                 bool aboveEqual) const noexcept {
    const auto width = static_cast<size_t>(this->width());
    const RowPlan& plan = rows_[static_cast<size_t>(y)];
    if (plan.likeAbove && aboveEqual) {
        // The reference's row is its row above, which the surface's row above is.
        return equal(have, above, width);
    }
    const uint32_t* want = row(y);
    if (plan.pieces == 0) {
        return equal(have, want, width);
    }
    size_t x = 0;
    for (const Piece *piece = pieces_.data() + plan.firstPiece, *end = piece + plan.pieces; piece != end;
         ++piece) {
        if (piece->run) {
            uint32_t differs = 0; // or-ed without a branch a pixel, so that the loop runs wide
            for (size_t i = x; i < x + piece->length; ++i) {
                differs |= have[i] ^ piece->colour;
            }
            if (differs != 0) {
                return false;
            }
        } else if (!equal(have + x, want + x, piece->length)) {
            return false;
        }
        x += piece->length;
    }
    return true;
}

size_t ReferencePicture::bytesCompared() const noexcept {
    size_t bytes = 0;
    for (const RowPlan& plan : rows_) {
        if (plan.likeAbove) {
            continue; // read from the surface's row above
        }
        if (plan.pieces == 0) {
            bytes += static_cast<size_t>(width()) * sizeof(uint32_t);
            continue;
        }
        bytes += sizeof(RowPlan);
        for (uint32_t i = 0; i < plan.pieces; ++i) {
            const Piece& piece = pieces_[plan.firstPiece + i];
            bytes += sizeof(Piece) + (piece.run ? 0 : piece.length * sizeof(uint32_t));
        }
    }
    return bytes;
}

} // namespace gaugehost
