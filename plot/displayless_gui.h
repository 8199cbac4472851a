#pragma once

#include <QGuiApplication>
#include <array>
#include <memory>
#include <optional>
#include <string>

// The application that text and fonts need, when the program has none of its own: made on Qt's
// offscreen platform (a command-line program has no display) for as long as this object lives,
// one picture or one sheet. A program that runs a QGuiApplication of its own keeps it.
namespace velmarq::plot {

class DisplaylessGui {
  public:
    DisplaylessGui();
    DisplaylessGui(const DisplaylessGui&) = delete;
    DisplaylessGui& operator=(const DisplaylessGui&) = delete;

    // Why nothing can be drawn, for the user: the program runs a QCoreApplication, which has no
    // fonts. Nothing when drawing can go ahead.
    const std::optional<std::string>& problem() const { return problem_; }

  private:
    std::array<char, 13> name_{"velmarq-plot"};
    std::array<char, 10> platformOption_{"-platform"};
    std::array<char, 10> platform_{"offscreen"};
    int argc_ = 3;
    std::array<char*, 4> argv_{name_.data(), platformOption_.data(), platform_.data(), nullptr};
    std::unique_ptr<QGuiApplication> app_;
    std::optional<std::string> problem_;
};

}  // namespace velmarq::plot
