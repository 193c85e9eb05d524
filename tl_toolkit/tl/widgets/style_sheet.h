#pragma once

#include <QString>

#include <map>
#include <string>
#include <vector>

class QWidget;

namespace tl {

// Merges declarations ("key:value;" …, optionally inside "selector{…}" blocks)
// into the widget's style sheet: a declaration replaces the one of the same
// property name in the same scope (the plain list or the block of the same
// selector) in place; one not present is appended to that scope. Names match
// whole, so "color" never touches "background-color".
void merge_style_sheet(QWidget* widget, QString declarations);
// The same on text, for callers that build a sheet before setting it.
QString merged_style_sheet(QString const& sheet, QString declarations);

namespace qt {

// A style sheet as a map from selector (empty: the plain declaration list) to
// a map from property name to value. Names and values keep their text as
// written; names compare without surrounding white space.
class stylesheet
{
public:
    struct declaration
    {
        std::string name; // as written
        std::string value;
    };
    using block = std::map<std::string, declaration>;

    stylesheet();
    explicit stylesheet(std::string const& text);

    // Parses declarations and selector blocks into the map; a later value of
    // the same name in the same selector replaces the earlier one.
    void set(std::string const& text);

    // Plain declarations first, then "selector{…}\n" per selector, each in
    // name order.
    std::string text() const;
    operator QString() const;
    void apply(QWidget* widget) const;

    std::map<std::string, block> selectors;
};

} // namespace qt

namespace css {

// One piece of a parsed sheet: text kept as written (white space, comments,
// pieces without a colon), a declaration, or a selector block.
struct item
{
    enum kind_t { raw, declaration, block } kind = raw;
    QString text;           // raw: the text; declaration: "name:value" without ';'
    QString name;           // declaration: trimmed property name
    QString selector;       // block: the selector as written
    std::vector<item> body; // block: its items
};

std::vector<item> parse(QString const& sheet);
QString write(std::vector<item> const& items);
// Replaces the declaration of the same name in scope, or adds it after the last one.
void merge_into(std::vector<item>& scope, item const& declaration);

} // namespace css

} // namespace tl
