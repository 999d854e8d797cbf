/*
 * Tallies, for each set of labelled plate crops, how well the reader's attempts fit and read each
 * label, and renders the tallies as a Markdown table. TextFigures::add is called once per crop
 * with its label and its attempts in order, and the first accepted attempt counts as the plate's
 * reading. figuresTable prints one row per map entry in key order. It then sums every entry into a
 * final "all" row, and each count is shown as a percentage of its own denominator.
 */
#include "tools/lpr-text-eval/text_figures.h"

namespace kestrune::texteval {

void TextFigures::add(const QString &label, const std::vector<AttemptReading> &attempts) {
    ++plates;
    const int length = int(label.size());
    // A label fits an attempt when the attempt has as many boxes as the label has characters, so
    // "A12" fits an attempt with 3 boxes.
    if (!attempts.empty() && attempts.front().boxes == length)
        ++fitFirstAttempt;
    bool anyFit = false;
    const AttemptReading *chosen = nullptr;
    for (const AttemptReading &a : attempts) {
        anyFit = anyFit || a.boxes == length;
        // Only the first accepted attempt is kept, so later accepted attempts change neither exact
        // nor the position counts.
        if (a.accepted && chosen == nullptr)
            chosen = &a;
    }
    fitAnyAttempt += anyFit ? 1 : 0;
    accepted += chosen != nullptr ? 1 : 0;
    exact += chosen != nullptr && chosen->text == label ? 1 : 0;
    // Positions past kPositions go uncounted. A position past the end of the chosen text counts as
    // read wrong, and so does every position when nothing was accepted. Label "A12" read as "A13"
    // adds a plate at positions 0, 1 and 2 and a right reading at 0 and 1.
    for (int i = 0; i < length && i < kPositions; ++i) {
        ++positionPlates[size_t(i)];
        if (chosen != nullptr && i < chosen->text.size() && chosen->text[i] == label[i])
            ++positionRight[size_t(i)];
    }
}

namespace {

QString percent(int part, int whole) {
    // An empty denominator prints "-" instead of dividing by zero; 3 of 8 prints "37.5".
    return whole == 0 ? QStringLiteral("-") : QString::number(100.0 * part / whole, 'f', 1);
}

} // namespace

QString figuresTable(const std::map<QString, TextFigures> &sets) {
    QString out = QStringLiteral(
        "| set | plates | count fitted, attempt 0 % | count fitted, any attempt % | accepted % "
        "| text = label % | of accepted % |");
    for (int i = 0; i < kPositions; ++i)
        out += QStringLiteral(" pos %1 % |").arg(i);
    out += QStringLiteral("\n|---|---|---|---|---|---|---|");
    for (int i = 0; i < kPositions; ++i)
        out += QStringLiteral("---|");
    out += QLatin1Char('\n');
    TextFigures total;
    auto row = [&out](const QString &name, const TextFigures &f) {
        // The "of accepted" column divides exact by accepted rather than by plates.
        out += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |")
                   .arg(name)
                   .arg(f.plates)
                   .arg(percent(f.fitFirstAttempt, f.plates), percent(f.fitAnyAttempt, f.plates),
                        percent(f.accepted, f.plates), percent(f.exact, f.plates),
                        percent(f.exact, f.accepted));
        for (int i = 0; i < kPositions; ++i)
            out += QStringLiteral(" %1 |").arg(
                percent(f.positionRight[size_t(i)], f.positionPlates[size_t(i)]));
        out += QLatin1Char('\n');
    };
    // Each set's counts are added into total after its row is printed, so the "all" row uses the
    // summed counts rather than an average of the percentages.
    for (const auto &[name, f] : sets) {
        row(name, f);
        total.plates += f.plates;
        total.fitFirstAttempt += f.fitFirstAttempt;
        total.fitAnyAttempt += f.fitAnyAttempt;
        total.accepted += f.accepted;
        total.exact += f.exact;
        for (int i = 0; i < kPositions; ++i) {
            total.positionPlates[size_t(i)] += f.positionPlates[size_t(i)];
            total.positionRight[size_t(i)] += f.positionRight[size_t(i)];
        }
    }
    row(QStringLiteral("all"), total);
    return out;
}

} // namespace kestrune::texteval
