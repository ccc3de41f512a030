#include "OrvelCore/Theme/BrandMark.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "OrvelCore/Foundation/Unicode.hpp"

namespace tovrin {

// Our own artwork: two rounded quotation glyphs leaning the same way.
const std::string_view markLeftSVG =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="14 91 638 484"><path d="M 0 0 C 0 0 0.1 -0.3 0.3 -1.1 C 0.4 -1.9 0.7 -3 0.9 -4.6 C 1.1 -6.1 1.3 -8.1 1.6 -10.4 C 1.8 -12.8 2 -15.5 2.1 -18.7 C 2.3 -21.8 2.4 -25.3 2.5 -29.2 C 2.6 -33.1 2.7 -37.4 2.7 -42 C 2.6 -46.6 2.6 -51.6 2.5 -56.9 C 2.4 -62.2 2.2 -67.8 2.1 -73.7 C 1.9 -79.6 1.7 -85.8 1.5 -92.2 C 1.3 -98.6 1 -105.3 0.8 -112.1 C 0.6 -118.9 0.4 -126 0.2 -133.2 C 0.1 -140.4 -0.1 -147.8 -0.2 -155.2 C -0.2 -162.6 -0.2 -170.2 -0.1 -177.7 C 0 -185.3 0.2 -192.9 0.5 -200.5 C 0.9 -208.1 1.3 -215.7 1.9 -223.2 C 2.6 -230.7 3.3 -238.2 4.3 -245.5 C 5.3 -252.8 6.4 -260.1 7.7 -267.1 C 9.1 -274.1 10.6 -281 12.4 -287.6 C 14.1 -294.2 16.1 -300.7 18.3 -306.9 C 20.5 -313 22.9 -318.9 25.6 -324.5 C 28.2 -330.1 31.1 -335.4 34.1 -340.4 C 37.2 -345.4 40.5 -350 44 -354.3 C 47.4 -358.6 51.1 -362.5 55 -366.1 C 58.8 -369.6 62.8 -372.8 66.9 -375.5 C 71.1 -378.3 75.4 -380.7 79.7 -382.7 C 84.1 -384.6 88.6 -386.2 93.1 -387.4 C 97.6 -388.6 102.2 -389.3 106.8 -389.7 C 111.3 -390.1 115.9 -390.1 120.4 -389.7 C 124.9 -389.3 129.4 -388.4 133.8 -387.3 C 138.1 -386.1 142.4 -384.5 146.5 -382.7 C 150.5 -380.8 154.5 -378.5 158.2 -375.9 C 161.9 -373.3 165.5 -370.4 168.7 -367.2 C 172 -364 175 -360.4 177.7 -356.6 C 180.4 -352.8 182.8 -348.7 184.9 -344.4 C 187 -340.1 188.7 -335.5 190.1 -330.7 C 191.5 -325.9 192.5 -320.9 193.2 -315.7 C 193.9 -310.6 194.2 -305.2 194.1 -299.7 C 194 -294.2 193.5 -288.5 192.7 -282.7 C 191.8 -276.9 190.6 -271 189 -265 C 187.5 -259 185.5 -253 183.2 -246.8 C 181 -240.7 178.3 -234.5 175.4 -228.3 C 172.5 -222.1 169.2 -215.8 165.8 -209.6 C 162.3 -203.3 158.5 -197 154.5 -190.8 C 150.6 -184.6 146.3 -178.4 142 -172.2 C 137.7 -166.1 133.1 -160 128.5 -153.9 C 123.9 -147.9 119.1 -141.9 114.3 -136.1 C 109.6 -130.2 104.7 -124.4 99.9 -118.8 C 95.1 -113.1 90.2 -107.6 85.5 -102.2 C 80.7 -96.8 76 -91.5 71.4 -86.4 C 66.9 -81.3 62.4 -76.3 58.1 -71.6 C 53.8 -66.8 49.7 -62.2 45.8 -57.8 C 41.9 -53.4 38.1 -49.2 34.7 -45.2 C 31.2 -41.2 28 -37.4 25 -33.9 C 22 -30.4 19.3 -27.1 16.9 -24 C 14.4 -21 12.2 -18.2 10.4 -15.7 C 8.5 -13.2 6.9 -10.9 5.5 -9 C 4.2 -7.1 3.1 -5.4 2.3 -4.1 C 1.4 -2.7 0.9 -1.7 0.5 -1 C 0.1 -0.3 0 0 0 0 Z " transform="translate(119.9,512.6)"/></svg>)svg";
const std::string_view markRightSVG =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="14 91 638 484"><path d="M 0 0 C 0 0 0.1 -0.3 0.2 -1 C 0.3 -1.7 0.6 -2.7 0.7 -4.1 C 0.9 -5.5 1.2 -7.2 1.3 -9.3 C 1.5 -11.4 1.7 -13.9 1.8 -16.7 C 2 -19.5 2.1 -22.7 2.1 -26.2 C 2.2 -29.7 2.2 -33.6 2.1 -37.7 C 2.1 -41.9 2 -46.4 1.8 -51.2 C 1.7 -56 1.5 -61.1 1.2 -66.5 C 1 -71.9 0.7 -77.6 0.4 -83.5 C 0.1 -89.4 -0.3 -95.5 -0.6 -101.9 C -1 -108.2 -1.4 -114.8 -1.7 -121.5 C -2.1 -128.2 -2.4 -135.2 -2.7 -142.2 C -3 -149.2 -3.3 -156.4 -3.6 -163.6 C -3.8 -170.9 -3.9 -178.2 -4 -185.6 C -4 -192.9 -4 -200.4 -3.9 -207.7 C -3.7 -215.1 -3.5 -222.5 -3.1 -229.9 C -2.7 -237.2 -2.1 -244.5 -1.4 -251.7 C -0.7 -258.9 0.2 -266 1.2 -272.9 C 2.3 -279.9 3.5 -286.7 5 -293.4 C 6.4 -300 8.1 -306.5 9.9 -312.7 C 11.8 -318.9 13.9 -325 16.2 -330.7 C 18.5 -336.5 21 -342 23.7 -347.2 C 26.4 -352.5 29.3 -357.4 32.4 -362.1 C 35.6 -366.7 38.9 -371.1 42.4 -375.1 C 45.9 -379.1 49.7 -382.8 53.5 -386.1 C 57.4 -389.5 61.4 -392.5 65.6 -395.1 C 69.8 -397.8 74.1 -400 78.5 -402 C 82.9 -403.9 87.4 -405.5 92 -406.7 C 96.5 -407.9 101.2 -408.7 105.8 -409.2 C 110.5 -409.7 115.2 -409.8 119.8 -409.5 C 124.4 -409.3 129.1 -408.7 133.6 -407.8 C 138.2 -406.9 142.7 -405.6 147 -404 C 151.4 -402.5 155.7 -400.5 159.7 -398.3 C 163.8 -396.1 167.7 -393.6 171.4 -390.8 C 175.1 -388 178.7 -384.8 181.9 -381.5 C 185.2 -378.1 188.2 -374.5 190.9 -370.7 C 193.6 -366.8 196.1 -362.7 198.2 -358.4 C 200.4 -354.1 202.2 -349.6 203.7 -344.9 C 205.2 -340.2 206.3 -335.3 207.2 -330.2 C 208 -325.2 208.5 -320 208.6 -314.6 C 208.7 -309.3 208.4 -303.8 207.9 -298.2 C 207.3 -292.7 206.3 -287 205 -281.2 C 203.7 -275.5 202.1 -269.6 200.2 -263.8 C 198.2 -257.9 195.9 -251.9 193.3 -245.9 C 190.8 -240 187.9 -233.9 184.7 -227.9 C 181.6 -221.9 178.1 -215.9 174.5 -209.9 C 170.8 -203.9 166.9 -197.9 162.8 -191.9 C 158.8 -185.9 154.5 -180 150.1 -174.1 C 145.7 -168.2 141.1 -162.4 136.5 -156.7 C 131.8 -150.9 127.1 -145.2 122.3 -139.6 C 117.5 -134 112.7 -128.5 107.9 -123.1 C 103.1 -117.7 98.2 -112.4 93.5 -107.2 C 88.7 -102 84 -96.9 79.4 -92 C 74.8 -87.1 70.3 -82.3 65.9 -77.6 C 61.6 -73 57.3 -68.5 53.3 -64.2 C 49.3 -59.9 45.4 -55.7 41.8 -51.8 C 38.1 -47.8 34.7 -44 31.5 -40.4 C 28.3 -36.8 25.3 -33.5 22.6 -30.3 C 19.9 -27.1 17.4 -24.2 15.2 -21.4 C 13 -18.7 11 -16.2 9.3 -14 C 7.6 -11.7 6.1 -9.7 4.9 -8 C 3.7 -6.3 2.8 -4.8 2 -3.6 C 1.3 -2.4 0.8 -1.5 0.4 -0.9 C 0.1 -0.3 0 0 0 0 Z " transform="translate(396.5,548)"/></svg>)svg";

int markHeight() {
    static const int height = static_cast<int>(std::lround(484.0 * 20 / 638));
    return height;
}

namespace QuoteShape {
namespace {

// Optional sign, digits, optional fraction, optional exponent introduced by "e"; nothing else.
std::optional<double> decimalNumber(std::string_view text) {
    std::size_t index = 0;
    const auto digits = [&] {
        const std::size_t start = index;
        while (index < text.size() && text[index] >= '0' && text[index] <= '9') ++index;
        return index - start;
    };
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) ++index;
    std::size_t mantissa = digits();
    if (index < text.size() && text[index] == '.') {
        ++index;
        mantissa += digits();
    }
    if (mantissa == 0) return std::nullopt;
    if (index < text.size() && text[index] == 'e') {
        ++index;
        if (index < text.size() && (text[index] == '+' || text[index] == '-')) ++index;
        if (digits() == 0) return std::nullopt;
    }
    if (index != text.size()) return std::nullopt;
    std::string_view body = text;
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return value;
}

std::pair<double, double> translation(std::string_view document) {
    const auto start = document.find("translate(");
    if (start == std::string_view::npos) return {0, 0};
    const auto open = start + std::string_view("translate(").size();
    const auto close = document.find(')', open);
    if (close == std::string_view::npos) return {0, 0};
    std::vector<double> numbers;
    for (const auto& piece : Unicode::nonEmptyPieces(document.substr(open, close - open), ",")) {
        if (auto number = decimalNumber(Unicode::trimmedCharacters(piece, " \t"))) numbers.push_back(*number);
    }
    return {numbers.size() > 0 ? numbers[0] : 0, numbers.size() > 1 ? numbers[1] : 0};
}

} // namespace

void appendCommand(VectorPath& path, char command, std::vector<double>& numbers, double offsetX, double offsetY) {
    using Kind = VectorPath::Element::Kind;
    const auto point = [&](std::size_t index) {
        return VectorPath::Point{offsetX + numbers[index], offsetY + numbers[index + 1]};
    };
    switch (command) {
    case 'M':
        if (numbers.size() >= 2) {
            path.elements.push_back({Kind::moveTo, {point(0)}});
            for (std::size_t index = 2; index + 1 < numbers.size(); index += 2)
                path.elements.push_back({Kind::lineTo, {point(index)}});
        }
        break;
    case 'L':
        for (std::size_t index = 0; index + 1 < numbers.size(); index += 2)
            path.elements.push_back({Kind::lineTo, {point(index)}});
        break;
    case 'C':
        for (std::size_t index = 0; index + 5 < numbers.size(); index += 6)
            path.elements.push_back({Kind::curveTo, {point(index), point(index + 2), point(index + 4)}});
        break;
    default: break; // every other command, relative ones included, draws nothing
    }
    numbers.clear();
}

VectorPath parse(std::string_view document) {
    const auto opening = document.find("d=\"");
    if (opening == std::string_view::npos) return {};
    const auto dataStart = opening + 3;
    const auto dataEnd = document.find('"', dataStart);
    if (dataEnd == std::string_view::npos) return {};
    const std::string data(document.substr(dataStart, dataEnd - dataStart));
    const auto [offsetX, offsetY] = translation(document);

    VectorPath path;
    char command = 'M';
    std::string number;
    std::vector<double> numbers;
    const auto finishNumber = [&] {
        if (auto value = decimalNumber(number)) numbers.push_back(*value);
        number.clear();
    };
    std::size_t index = 0;
    while (index < data.size()) {
        const std::size_t length = std::max<std::size_t>(1, Unicode::sequenceLength(data, index));
        const std::string_view character(data.data() + index, std::min(length, data.size() - index));
        index += character.size();
        const char32_t codePoint = Unicode::firstCodePoint(character);
        if (Unicode::isLetter(codePoint) && codePoint != U'e') {
            finishNumber();
            appendCommand(path, command, numbers, offsetX, offsetY);
            // Only ASCII letters name commands; any other letter is a command that draws nothing.
            command = character.size() == 1 ? character[0] : '?';
            if (command == 'Z' || command == 'z') path.elements.push_back({VectorPath::Element::Kind::close, {}});
        } else if (codePoint == U' ' || codePoint == U',') {
            finishNumber();
        } else if (codePoint == U'-' && !number.empty() && number.back() != 'e') {
            finishNumber();
            number.assign(1, '-');
        } else {
            number += character;
        }
    }
    finishNumber();
    appendCommand(path, command, numbers, offsetX, offsetY);
    return path;
}

Fit fit(const MarkRect& frame) {
    const double scale = std::min(frame.height / markViewBox.height, frame.width / markViewBox.width);
    return {scale, frame.centerX() - scale * markViewBox.centerX(), frame.centerY() - scale * markViewBox.centerY()};
}

} // namespace QuoteShape

namespace {

// The path element of a mark document, filled with `colour`.
std::string glyphElement(std::string_view document, std::string_view colour) {
    const auto start = document.find("<path ");
    const auto end = document.find("/>", start);
    if (start == std::string_view::npos || end == std::string_view::npos) return {};
    return "<path fill=\"" + std::string(colour) + "\" " +
           std::string(document.substr(start + 6, end + 2 - (start + 6)));
}

std::string hexColour(std::uint32_t rgb) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int shift = 20; shift >= 0; shift -= 4)
        text += digits[(rgb >> shift) & 0xF];
    return text;
}

} // namespace

std::string applicationIconSVG() {
    // The glyphs half size, the view box's centre (333, 333) on the grid's centre (256, 256).
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">\n"
           "<defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
           "<stop offset=\"0\" stop-color=\"" +
           hexColour(brandOrange) + "\"/><stop offset=\"1\" stop-color=\"" + hexColour(brandOrangeDeep) +
           "\"/></linearGradient></defs>\n"
           "<rect x=\"32\" y=\"32\" width=\"448\" height=\"448\" rx=\"104\" fill=\"url(#tile)\"/>\n"
           "<g transform=\"translate(89.5,89.5) scale(0.5)\">\n" +
           glyphElement(markLeftSVG, "#FFFFFF") + "\n" + glyphElement(markRightSVG, "#FFFFFF") +
           "\n</g>\n</svg>\n";
}

const VectorPath& leftGlyphPath() {
    static const VectorPath path = QuoteShape::parse(markLeftSVG);
    return path;
}

const VectorPath& rightGlyphPath() {
    static const VectorPath path = QuoteShape::parse(markRightSVG);
    return path;
}

} // namespace tovrin
