#pragma once

#include <QApplication>
#include <QGridLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

#include "OrvelCore/Theme/LocalizedText.hpp"
#include "OrvelUI/Theme/ThemeEnvironment.hpp"
#include "Support/ManualMainQueue.hpp"

namespace tovrin {

// A page of labelled samples on the theme's page colour, laid out in rows.
class ThemeSheet : public QWidget {
public:
    explicit ThemeSheet(int width);
    // Adds `sample` in the next row, named by `caption`.
    void add(const QString& caption, QWidget* sample);
    // A row holding several samples side by side.
    QWidget* row(std::initializer_list<QWidget*> samples);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QGridLayout* m_grid;
    int m_rows = 0;
};

// A swatch of every theme colour.
std::unique_ptr<ThemeSheet> coloursSheet();

// Offscreen Qt with a fixed clock, the English interface and the theme environment.
class ThemeSheetTest : public ::testing::Test {
protected:
    ThemeSheetTest();
    ~ThemeSheetTest() override;

    // Renders `sheet` light and dark and compares each with "<name>-light" / "<name>-dark".
    void expectGoldenInBothAppearances(QWidget& sheet, const std::string& name);

    int argc = 1;
    char programName[6] = "tests";
    char* argv[1] = {programName};
    std::unique_ptr<QApplication> application;
    ManualMainQueue queue;
    std::unique_ptr<ThemeEnvironment> theme;
};

} // namespace tovrin
