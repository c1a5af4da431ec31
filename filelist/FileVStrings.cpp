/*
 * Turns a string number into a caption by searching constant tables, and turns a language choice
 * into the base that such numbers start from. A caller first gets a base from
 * FileViewLanguageBase, then adds an offset and passes the sum to FileViewString. The first
 * function also calls the second to find out whether a table exists, so the list of tables is the
 * one place that decides which languages are supported. Nothing here changes after compilation,
 * and a number without an entry gives an empty string instead of an error.
 */
#include "FileVStrings.h"

#include <QLocale>

#include <array>
#include <utility>

namespace {

constexpr std::array<int, 35> kOffsets = {0,  11, 12, 13, 14, 15, 21, 22, 23, 24, 25, 26,
                                          27, 31, 32, 33, 41, 42, 43, 44, 45, 46, 51, 52,
                                          61, 62, 63, 64, 65, 66, 71, 72, 73, 74, 75};

using TTable = std::array<const char *, 35>;

// The order is that of kOffsets, not alphabetical or free. A table with too many strings does not
// compile, but one with too few does: its last pointers are null and those captions come out
// empty. The first entry must not be empty, because FileViewLanguageBase takes an empty one to
// mean that the language is absent. An ampersand marks the next letter as the keyboard mnemonic in
// Qt menus, so the column captions and status words have none.
constexpr TTable kEnglish = {"LANG_ENGLISH Header",
                             "Name",
                             "Size",
                             "Type",
                             "Last Modify",
                             "Attr",
                             "Unknown",
                             "Not exist",
                             "Removable Unit",
                             "Fixed Unit",
                             "Network Unit",
                             "CD-ROM Unit",
                             "RAM Disk Unit",
                             "All the network",
                             "Deleted",
                             "New folder",
                             "&View Style",
                             "&Large icons",
                             "&Small Icons",
                             "&List",
                             "&Report",
                             "&Images",
                             "&Browser Setting",
                             "&Masked",
                             "&Sort Icons",
                             "by &Name",
                             "by &Size",
                             "by &Type",
                             "by &Last Modify",
                             "by &Attributes",
                             "Send &To",
                             "&Delete",
                             "&Rename",
                             "&New Folder",
                             "&Open"};

// The accented letters here and in the tables below must reach the program as UTF-8, since
// FileViewString decodes them with fromUtf8; another execution character set would garble them.
constexpr TTable kGerman = {"LANG_GERMAN Header",
                            "Name",
                            "Größe",
                            "Typ",
                            "Letzte Änderung",
                            "Attr",
                            "Unbekannt",
                            "Nicht vorhanden",
                            "Wechsellaufwerk",
                            "Festplatte",
                            "Netzlaufwerk",
                            "CD-ROM-Laufwerk",
                            "RAM-Disk",
                            "Gesamtes Netzwerk",
                            "Gelöscht",
                            "Neuer Ordner",
                            "&Ansicht",
                            "&Große Symbole",
                            "&Kleine Symbole",
                            "&Liste",
                            "&Details",
                            "&Bilder",
                            "&Browser-Einstellung",
                            "&Maskiert",
                            "Symbole &anordnen",
                            "nach &Name",
                            "nach &Größe",
                            "nach &Typ",
                            "nach &letzter Änderung",
                            "nach A&ttributen",
                            "&Senden an",
                            "&Löschen",
                            "&Umbenennen",
                            "&Neuer Ordner",
                            "Ö&ffnen"};

// Mnemonics are chosen for each language separately, so the ampersand may stand inside a word, as
// in "por ú&ltima modificación".
constexpr TTable kSpanish = {"LANG_SPANISH Header",
                             "Nombre",
                             "Tamaño",
                             "Tipo",
                             "Última modificación",
                             "Atrib",
                             "Desconocido",
                             "No existe",
                             "Unidad extraíble",
                             "Unidad fija",
                             "Unidad de red",
                             "Unidad de CD-ROM",
                             "Unidad de disco RAM",
                             "Toda la red",
                             "Eliminado",
                             "Nueva carpeta",
                             "&Vista",
                             "Iconos &grandes",
                             "Iconos &pequeños",
                             "&Lista",
                             "&Detalles",
                             "&Imágenes",
                             "&Configuración del explorador",
                             "&Enmascarado",
                             "&Ordenar iconos",
                             "por &nombre",
                             "por &tamaño",
                             "por &tipo",
                             "por ú&ltima modificación",
                             "por &atributos",
                             "&Enviar a",
                             "&Eliminar",
                             "&Renombrar",
                             "&Nueva carpeta",
                             "&Abrir"};

constexpr TTable kFrench = {"LANG_FRENCH Header",
                            "Nom",
                            "Taille",
                            "Type",
                            "Dernière modification",
                            "Attr",
                            "Inconnu",
                            "Inexistant",
                            "Unité amovible",
                            "Unité fixe",
                            "Unité réseau",
                            "Unité CD-ROM",
                            "Unité disque RAM",
                            "Tout le réseau",
                            "Supprimé",
                            "Nouveau dossier",
                            "&Affichage",
                            "&Grandes icônes",
                            "&Petites icônes",
                            "&Liste",
                            "&Détails",
                            "&Images",
                            "&Réglages du navigateur",
                            "&Masqué",
                            "&Trier les icônes",
                            "par &nom",
                            "par &taille",
                            "par t&ype",
                            "par &dernière modification",
                            "par &attributs",
                            "&Envoyer vers",
                            "&Supprimer",
                            "&Renommer",
                            "&Nouveau dossier",
                            "&Ouvrir"};

// The Italian table has always held its type and size entries (63, 64) the other way round.
constexpr TTable kItalian = {"LANG_ITALIAN Header",
                             "Nome",
                             "Dimensione",
                             "Tipo",
                             "Ultima modifica",
                             "Attr",
                             "Sconosciuto",
                             "Non esiste",
                             "Unità rimovibile",
                             "Unità fissa",
                             "Unità di rete",
                             "Unità CD-ROM",
                             "Unità RAM disk",
                             "Tutta la rete",
                             "Eliminato",
                             "Nuova cartella",
                             "&Visualizza",
                             "Icone &grandi",
                             "Icone &piccole",
                             "&Elenco",
                             "&Dettagli",
                             "&Immagini",
                             "&Impostazioni browser",
                             "&Mascherato",
                             "&Disponi icone",
                             "per &nome",
                             "per &tipo",
                             "per &dimensione",
                             "per &ultima modifica",
                             "per &attributi",
                             "&Invia a",
                             "&Elimina",
                             "&Rinomina",
                             "&Nuova cartella",
                             "&Apri"};

// A new language needs a row here as well as its table, and a case in the functions below that
// yields its base divided by 100. The order of the rows does not affect results, because the
// number ranges do not overlap: German ends at 775, English runs from 900 to 975 and Spanish
// starts at 1000.
constexpr std::array<std::pair<int, const TTable *>, 5> kTables = {
    {{700, &kGerman}, {900, &kEnglish}, {1000, &kSpanish}, {1200, &kFrench}, {1600, &kItalian}}};

// Returns 0 for a language without a case, which no table uses as its base.
int LocaleLanguageId()
{
    // Only the language counts, not the country, so Austrian and Swiss German both give 7. The
    // locale is asked again on each call; nothing is cached.
    switch (QLocale::system().language()) {
    case QLocale::German:
        return 7;
    case QLocale::English:
        return 9;
    case QLocale::Spanish:
        return 10;
    case QLocale::French:
        return 12;
    case QLocale::Italian:
        return 16;
    default:
        return 0;
    }
}

} // namespace

int FileViewLanguageBase(TFileViewLanguage Language)
{
    // English also stands for an enum value that matches no case below.
    int Id = 9;
    switch (Language) {
    case TFileViewLanguage::lnSystemDefault:
    // Both defaults read the same system locale, so they give the same result.
    case TFileViewLanguage::lnUserDefault:
        Id = LocaleLanguageId();
        break;
    case TFileViewLanguage::lnEnglish:
        Id = 9;
        break;
    case TFileViewLanguage::lnItalian:
        Id = 16;
        break;
    case TFileViewLanguage::lnFrench:
        Id = 12;
        break;
    case TFileViewLanguage::lnGerman:
        Id = 7;
        break;
    case TFileViewLanguage::lnSpanish:
        Id = 10;
        break;
    }
    const int Base = Id * 100;
    // The base itself is the number of the table's first entry, so looking it up tests whether the
    // table exists. French gives 12, then 1200, which is found and returned. An unlisted locale
    // gives 0, finds nothing and falls back to 900, so the English table must stay in place.
    return FileViewString(Base).isEmpty() ? 900 : Base;
}

// Searches table by table, at most 175 comparisons, and returns a fresh QString that does not
// depend on the tables. For 1043 the German and English rows match nothing; in the Spanish row
// 1000 plus 43 matches at index 18 and gives "Iconos &pequeños".
QString FileViewString(int Number)
{
    for (const auto &[Base, Table] : kTables) {
        for (std::size_t Index = 0; Index < kOffsets.size(); ++Index) {
            // The sum is compared whole, so an offset of 100 or more added by a caller can land in
            // another language: 900 plus 111 is 1011, the Spanish "Nombre".
            if (Base + kOffsets[Index] == Number)
                return QString::fromUtf8((*Table)[Index]);
        }
    }
    // Reached for gaps such as 916, for unused bases and for negative numbers.
    return {};
}
