/*
 * Parses style sheet text into a list of items, changes declarations in that list and writes it
 * back, so that comments and white space around a change survive. merged_style_sheet() runs this
 * path on text, and merge_style_sheet() applies it to a widget. The stylesheet class uses the same
 * parser but stores only declarations, in sorted maps, so its output loses comments and source
 * order.
 */
#include "tl/widgets/style_sheet.h"

#include <QWidget>

#include <algorithm>

namespace tl {

namespace css {

namespace {

item make_declaration(QString const& text)
{
    // The first colon ends the name, so a value may hold more of them: "image:url(:/a.png)" has
    // the name "image".
    int colon = text.indexOf(':');
    item it;
    if (colon < 0 || text.trimmed().isEmpty()) {
        it.text = text;
        return it;
    }
    it.kind = item::declaration;
    it.text = text;
    it.name = text.left(colon).trimmed();
    return it;
}

// Declarations up to `end` (or an unmatched '}'), comments kept raw.
std::vector<item> parse_body(QString const& s, int& i, bool in_block)
{
    // The index i is shared with the caller, so after a nested call parsing goes on where the
    // block's body stopped.
    std::vector<item> out;
    int const n = s.size();
    while (i < n) {
        if (s.midRef(i, 2) == QLatin1String("/*")) {
            int end = s.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            out.push_back({item::raw, s.mid(i, end - i), {}, {}, {}});
            i = end;
            continue;
        }
        if (s[i].isSpace()) {
            int j = i;
            while (j < n && s[j].isSpace())
                ++j;
            out.push_back({item::raw, s.mid(i, j - i), {}, {}, {}});
            i = j;
            continue;
        }
        if (s[i] == '}') {
            // The brace is left unread for the caller, which steps over it. At the top level
            // nothing is open, so a stray brace is kept as raw text.
            if (in_block)
                return out;
            out.push_back({item::raw, QStringLiteral("}"), {}, {}, {}});
            ++i;
            continue;
        }
        int semi = s.indexOf(';', i);
        int open = in_block ? -1 : s.indexOf('{', i);
        int close = s.indexOf('}', i);
        int comment = s.indexOf(QLatin1String("/*"), i);
        auto before = [](int a, int b) { return a >= 0 && (b < 0 || a < b); };
        // A block starts only if '{' comes before the other stops. In "QLabel:hover{color:red}" it
        // is at 12 and '}' at 22, so the colon belongs to the selector; in "color:red;QLabel{}"
        // the ';' at 9 comes first and a declaration is read.
        if (before(open, semi) && before(open, close) && before(open, comment)) {
            item b;
            b.kind = item::block;
            b.selector = s.mid(i, open - i);
            i = open + 1;
            b.body = parse_body(s, i, true);
            // An unclosed block ends with the text, so there may be no brace to skip;
            // write_items() then adds one.
            if (i < n && s[i] == '}')
                ++i;
            out.push_back(std::move(b));
            continue;
        }
        int end = n;
        for (int stop : {semi, close, comment})
            if (stop >= 0 && stop < end)
                end = stop;
        out.push_back(make_declaration(s.mid(i, end - i)));
        i = end;
        // For a lone ';' the piece is empty, and this step is what moves i forward.
        if (i < n && s[i] == ';')
            ++i;
    }
    return out;
}

void write_items(std::vector<item> const& items, QString& out)
{
    for (auto const& it : items) {
        switch (it.kind) {
        case item::raw: out += it.text; break;
        // The parser removed the ';', so each declaration gets one, even a last one written
        // without it.
        case item::declaration: out += it.text + ';'; break;
        case item::block:
            out += it.selector + '{';
            write_items(it.body, out);
            out += '}';
            break;
        }
    }
}

} // namespace

void merge_into(std::vector<item>& scope, item const& decl)
{
    item* last = nullptr;
    for (auto& it : scope) {
        if (it.kind != item::declaration)
            continue;
        if (it.name == decl.name) {
            it.text = decl.text;
            return;
        }
        last = &it;
    }
    // The position is worked out before the insert, which may move the elements and leave last
    // dangling.
    if (last)
        scope.insert(scope.begin() + (last - scope.data()) + 1, decl);
    else
        scope.push_back(decl);
}

std::vector<item> parse(QString const& sheet)
{
    int i = 0;
    std::vector<item> out;
    while (i < sheet.size()) {
        // Outside a block parse_body() returns only at the end of the text, so one pass reads it
        // all.
        auto part = parse_body(sheet, i, false);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

QString write(std::vector<item> const& items)
{
    QString out;
    write_items(items, out);
    return out;
}

} // namespace css

QString merged_style_sheet(QString const& sheet, QString declarations)
{
    using css::item;
    if (declarations.isEmpty())
        return sheet;
    auto cur = css::parse(sheet);
    for (auto const& add : css::parse(declarations)) {
        if (add.kind == item::declaration) {
            css::merge_into(cur, add);
        } else if (add.kind == item::block) {
            // Selectors compare trimmed, so "QLabel {" and "QLabel{" are the same block. Blocks
            // appended by earlier rounds are found too.
            auto same = std::find_if(cur.begin(), cur.end(), [&](item const& it) {
                return it.kind == item::block && it.selector.trimmed() == add.selector.trimmed();
            });
            if (same == cur.end()) {
                cur.push_back(add);
                continue;
            }
            for (auto const& d : add.body)
                if (d.kind == item::declaration)
                    css::merge_into(same->body, d);
        }
    }
    return css::write(cur);
}

void merge_style_sheet(QWidget* widget, QString declarations)
{
    if (!widget || declarations.isEmpty())
        return;
    QString const cur = widget->styleSheet();
    QString const merged = merged_style_sheet(cur, std::move(declarations));
    // Setting a sheet makes Qt restyle the widget, so an unchanged result is not set again.
    if (merged != cur)
        widget->setStyleSheet(merged);
}

namespace qt {

stylesheet::stylesheet()
{
    // The empty key sorts before every other, and set() reaches the plain list through
    // selectors.begin(), so this entry must stay in the map.
    selectors[std::string()];
}

stylesheet::stylesheet(std::string const& text) : stylesheet()
{
    set(text);
}

void stylesheet::set(std::string const& text)
{
    using css::item;
    // The key is the trimmed name, while name and value keep their spaces: "color : red" is stored
    // under "color" and written back as "color : red;". An empty value is ignored and leaves an
    // earlier one in place.
    auto store = [](block& into, item const& d) {
        int colon = d.text.indexOf(':');
        QString name = d.text.left(colon);
        QString value = d.text.mid(colon + 1);
        if (name.trimmed().isEmpty() || value.isEmpty())
            return;
        into[d.name.toStdString()] = {name.toStdString(), value.toStdString()};
    };
    // Nothing is cleared first, so repeated calls add up.
    for (auto const& it : css::parse(QString::fromUtf8(text.data(), int(text.size())))) {
        if (it.kind == item::declaration) {
            store(selectors.begin()->second, it);
        } else if (it.kind == item::block) {
            auto& into = selectors[it.selector.trimmed().toStdString()];
            for (auto const& d : it.body)
                if (d.kind == item::declaration)
                    store(into, d);
        }
    }
}

std::string stylesheet::text() const
{
    std::string out;
    for (auto const& [selector, decls] : selectors) {
        if (decls.empty())
            continue;
        if (!selector.empty())
            out += selector + "{";
        for (auto const& [key, d] : decls)
            out += d.name + ":" + d.value + ";";
        if (!selector.empty())
            out += "}\n";
    }
    return out;
}

stylesheet::operator QString() const
{
    return QString::fromStdString(text());
}

void stylesheet::apply(QWidget* widget) const
{
    // Replaces the widget's whole sheet, unlike merge_style_sheet(), which keeps its other rules.
    if (widget)
        widget->setStyleSheet(QString::fromStdString(text()));
}

} // namespace qt

} // namespace tl
