// lpr-see: pictures of what the engine's front end sees, and the locator's recall.
//   lpr-see <photo> [out-folder]             grey, edge, component and candidate pictures
//   lpr-see --recall <folder> [out-folder]   recall table over <folder>/labels.tsv
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include "platform/packed_rgb_image.h"
#include "tools/lpr-see/front_end_pictures.h"
#include "tools/lpr-see/recall_table.h"

int main(int argc, char *argv[]) {
    // Set before QGuiApplication is built so it runs without a display; a user's own value is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The GUI application backs the QPainter text drawn into the pictures.
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    // Exits 0 whatever the number of plates found.
    if (args.size() >= 2 && args[0] == QLatin1String("--recall")) {
        kestrune::see::PrintRecallTable(args[1], out, args.value(2));
        return 0;
    }
    // No argument, or any other leading "--" option, prints usage and exits 2.
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        err << "usage: lpr-see <photo> [out-folder]\n"
               "       lpr-see --recall <folder with labels.tsv> [out-folder]\n";
        return 2;
    }
    // The decoded photo is kept for drawing; the packed copy goes to the engine.
    const QImage photo(args[0]);
    const kestrune::PackedRgbImage packed = kestrune::packRgbImage(photo);
    if (packed.isNull()) {
        err << "cannot read " << args[0] << "\n";
        return 1;
    }
    const auto capture = lpr::probe::CaptureFrontEnd(packed.pixels(), packed.width, packed.height);
    // Pictures are named from the photo's complete base name. Example: "a.b.jpg" gives "a.b".
    const QString folder = args.value(1, QStringLiteral("."));
    const QStringList written = kestrune::see::WriteFrontEndPictures(
        photo, capture, folder, QFileInfo(args[0]).completeBaseName());
    for (const auto &size : capture) {
        for (const auto &pass : size.passes) {
            out << (size.scale == 1 ? "full" : "half") << " size, "
                << (pass.pass == 0 ? "bright" : "dark") << " pass (widths " << pass.minW << ".."
                << pass.maxW << "): " << pass.components.size() << " components, "
                << pass.candidates.size() << " candidates\n";
            // 1-based, matching the "#n" in the picture labels.
            int rank = 1;
            for (const lpr::Plate_Area &c : pass.candidates) {
                // Printed in photo pixels, not in the scaled image's.
                const QRect r = kestrune::see::CandidateRect(c, size.scale);
                out << "  #" << rank++ << " (" << r.x() << "," << r.y() << " " << r.width() << "x"
                    << r.height() << ") score " << c.score << " "
                    << kestrune::see::ColourClassName(c.colourClass)
                    << (c.twoRow != 0 ? " two-row" : "") << " components " << c.componentCount
                    << "/" << c.oppositeCount << "\n";
            }
        }
    }
    for (const QString &path : written)
        out << "wrote " << path << "\n";
    return 0;
}
