#include "designer/tolerance/monte_carlo.h"

#include <Random123/philox.h>

#include <Random123/boxmuller.hpp>
#include <Random123/uniform.hpp>
#include <array>
#include <stdexcept>

namespace velmarq::designer {

namespace {

// Each part's slot among a board's draws. Normal draws come in Box-Muller pairs (slots 2k and
// 2k + 1) and the words in fours from one Philox call, so the slots are laid out for the usual
// board, whose R3 is one part and whose supply cancels out: its eight parts take slots 0 to 7,
// two calls and four pairs. The board parts other than the supply by their role, then the first
// part of R3, the span, the offset, the other parts of R3, the supply, and the sources after it
// (the reference, the sensor's supply, the amplifiers' offsets) by their role.
constexpr std::size_t kFirstR3Slot = 5;
constexpr std::size_t kSpanSlot = 6;
constexpr std::size_t kOffsetSlot = 7;
constexpr std::size_t kOtherR3Slots = 8;  // the second and third parts of R3
constexpr std::size_t kSupplySlot = 10;
constexpr std::size_t kSourceSlots = 11;  // the roles after the supply
constexpr std::size_t kSlots =
    kSourceSlots + kPartRoleCount - 1 - static_cast<std::size_t>(PartRole::Supply);
constexpr std::size_t kWordsPerCall = 4;
constexpr std::size_t kCalls = (kSlots + kWordsPerCall - 1) / kWordsPerCall;
constexpr std::size_t kPairs = (kSlots + 1) / 2;
// The key's second word tells this program's draws from any other use of the same seed.
constexpr std::uint64_t kKeyDomain = 0x56656C6D61727121;  // "Velmarq!"

static_assert(static_cast<std::size_t>(PartRole::Supply) == kFirstR3Slot,
              "the board parts but the supply take the slots before R3's");

std::size_t SlotOf(const ToleratedPart& part) {
    switch (part.kind) {
        case ToleranceKind::BoardPart: {
            const auto role = static_cast<std::size_t>(part.role);
            const auto supply = static_cast<std::size_t>(PartRole::Supply);
            if (role < supply) return role;
            return role == supply ? kSupplySlot : kSourceSlots + (role - supply - 1);
        }
        case ToleranceKind::R3Part:
            return part.r3Index == 0 ? kFirstR3Slot : kOtherR3Slots + part.r3Index - 1;
        case ToleranceKind::SensorSpan:
            return kSpanSlot;
        case ToleranceKind::SensorOffset:
            return kOffsetSlot;
    }
    return kSupplySlot;
}

}  // namespace

std::string_view DistributionName(Distribution distribution) {
    return distribution == Distribution::Uniform ? "uniform" : "normal";
}

std::optional<Distribution> DistributionFromName(std::string_view name) {
    if (name == "uniform") return Distribution::Uniform;
    if (name == "normal") return Distribution::Normal;
    return std::nullopt;
}

void DrawDeviations(std::span<const ToleratedPart> parts, Distribution distribution,
                    std::uint64_t seed, std::uint64_t board, std::span<double> deviations,
                    DrawStream stream) {
    if (deviations.size() != parts.size()) {
        throw std::invalid_argument("DrawDeviations: one deviation for each part");
    }
    using Philox = r123::Philox4x64;
    const Philox philox;
    const Philox::key_type key = {{seed, kKeyDomain}};
    std::array<Philox::ctr_type, kCalls> words{};
    std::array<bool, kCalls> drawn{};
    std::array<r123::double2, kPairs> normals{};
    std::array<bool, kPairs> paired{};
    const auto word = [&](std::size_t slot) {
        const std::size_t call = slot / kWordsPerCall;
        if (!drawn.at(call)) {
            words.at(call) = philox({{board, call, static_cast<std::uint64_t>(stream), 0}}, key);
            drawn.at(call) = true;
        }
        return words.at(call).v[slot % kWordsPerCall];
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const ToleratedPart& part = parts[i];
        if (part.tolerance == 0) {
            deviations[i] = 0;
            continue;
        }
        const std::size_t slot = SlotOf(part);
        if (distribution == Distribution::Uniform) {
            deviations[i] = part.tolerance * r123::uneg11<double>(word(slot));
            continue;
        }
        // Slots 2k and 2k + 1 are the two normals of one Box-Muller pair.
        const std::size_t pair = slot / 2;
        if (!paired.at(pair)) {
            normals.at(pair) = r123::boxmuller(word(2 * pair), word(2 * pair + 1));
            paired.at(pair) = true;
        }
        const r123::double2& z = normals.at(pair);
        deviations[i] = (part.tolerance / 3) * (slot % 2 == 0 ? z.x : z.y);
    }
}

void DrawProcedure(Distribution distribution, std::uint64_t seed, std::uint64_t board,
                   ProcedureDraws& draws) {
    using Philox = r123::Philox4x64;
    const Philox philox;
    const Philox::key_type key = {{seed, kKeyDomain}};
    constexpr std::size_t kProcedureCalls = (kProcedureDraws + kWordsPerCall - 1) / kWordsPerCall;
    std::array<std::uint64_t, kProcedureCalls * kWordsPerCall> words{};
    for (std::size_t call = 0; call < kProcedureCalls; ++call) {
        const Philox::ctr_type drawn =
            philox({{board, call, static_cast<std::uint64_t>(DrawStream::Procedure), 0}}, key);
        for (std::size_t w = 0; w < kWordsPerCall; ++w)
            words.at(call * kWordsPerCall + w) = drawn.v[w];
    }
    for (std::size_t i = 0; i < kProcedureDraws; ++i) {
        if (distribution == Distribution::Uniform) {
            draws.at(i) = r123::uneg11<double>(words.at(i));
            continue;
        }
        if (i % 2 == 1) continue;  // the second of its pair, below
        const r123::double2 z = r123::boxmuller(words.at(i), words.at(i + 1));
        draws.at(i) = z.x / 3;
        if (i + 1 < kProcedureDraws) draws.at(i + 1) = z.y / 3;
    }
}

ErrorStatistics RunMonteCarlo(const DrawnBoardTrimmer& boards, const MonteCarloRequest& request,
                              const StatisticsProgress& progress) {
    if (request.boards > kMostBoards) {
        throw std::invalid_argument("RunMonteCarlo: more boards than kMostBoards");
    }
    const std::vector<ToleratedPart>& parts = boards.Parts();
    if (parts.size() > kSlots) throw std::invalid_argument("RunMonteCarlo: too many parts");
    StatisticsOptions options;
    options.threads = request.threads;
    options.limitMillivolts = request.limitMillivolts;
    options.histogram = request.histogram;
    options.keepPasses = request.keepPasses;
    options.progress = progress;
    options.rows = request.calibration != nullptr ? request.calibration->Rows() : 0;
    const BoardOfNumber board = [&](std::uint64_t number) {
        std::array<double, kSlots> deviations{};
        const std::span<double> drawn(deviations.data(), parts.size());
        DrawDeviations(parts, request.distribution, request.seed, number, drawn);
        if (request.calibration == nullptr) return boards.Trim(drawn);
        ProcedureDraws draws{};
        DrawProcedure(request.distribution, request.seed, number, draws);
        return request.calibration->Calibrate(boards.Draw(drawn), draws);
    };
    return RunErrorStatistics(request.boards, board, options);
}

}  // namespace velmarq::designer
