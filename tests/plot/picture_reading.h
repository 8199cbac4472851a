#pragma once

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <filesystem>
#include <string>
#include <vector>

// Opens written pictures with real readers: Qt's PNG decoder, Qt's SVG renderer and its XML
// parser, so that a test sees what a viewer would.
namespace velmarq::plot::testing {

inline QString QtPath(const std::filesystem::path& file) {
    return QString::fromStdString(file.string());
}

// The XML parser's complaint about the file, or "" when it is well-formed to its end.
inline std::string XmlProblem(const std::filesystem::path& file) {
    QFile in(QtPath(file));
    if (!in.open(QIODevice::ReadOnly)) return "cannot open " + file.string();
    QXmlStreamReader xml(&in);
    bool sawSvg = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"svg") sawSvg = true;
    }
    if (xml.hasError()) return xml.errorString().toStdString();
    return sawSvg ? "" : "no <svg> element";
}

// The contents of the SVG's <text> elements, character references resolved.
inline std::vector<std::string> SvgTexts(const std::filesystem::path& file) {
    std::vector<std::string> texts;
    QFile in(QtPath(file));
    if (!in.open(QIODevice::ReadOnly)) return texts;
    QXmlStreamReader xml(&in);
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts.push_back(xml.readElementText().toStdString());
    }
    return texts;
}

// The SVG as Qt's renderer draws it at its own size on white; a null image when the renderer
// finds it invalid.
inline QImage RenderSvg(const std::filesystem::path& file) {
    QSvgRenderer renderer(QtPath(file));
    if (!renderer.isValid()) return {};
    QImage image(renderer.defaultSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

}  // namespace velmarq::plot::testing
