/*
 * Binds shapelib's SHP and DBF routines by name at run time into one process-wide table of
 * function pointers, so the tests compile against shapefil.h without linking the library.
 * TShapelib::Obter loads the library once and resolves each routine. It records in Carregada
 * whether all of them were found, and in Erro why not. EXIGIR_SHAPELIB gives a test a local
 * reference named shp and fails the test unless the table is complete. Without the header,
 * SHAPEFILE_TEM_SHAPELIB is 0 and the macro always fails.
 */
#pragma once
// shapelib, the reference reader and writer of shapefiles, loaded at run
// time for the tests that compare our files with it (package libshp-dev).
#include <QLibrary>
#include <QString>

#if __has_include(<shapefil.h>)
#include <shapefil.h>
// Marks that the header was found, so the test files compile their shapelib tests.
#define SHAPEFILE_TEM_SHAPELIB 1

// decltype gives each pointer the exact type of the shapelib function of the same name, so calls
// through shp check their arguments as a direct call would.
struct TShapelib {
    decltype(&::SHPCreate) SHPCreate = nullptr;
    decltype(&::SHPCreateObject) SHPCreateObject = nullptr;
    decltype(&::SHPCreateSimpleObject) SHPCreateSimpleObject = nullptr;
    decltype(&::SHPWriteObject) SHPWriteObject = nullptr;
    decltype(&::SHPDestroyObject) SHPDestroyObject = nullptr;
    decltype(&::SHPClose) SHPClose = nullptr;
    decltype(&::SHPOpen) SHPOpen = nullptr;
    decltype(&::SHPGetInfo) SHPGetInfo = nullptr;
    decltype(&::SHPReadObject) SHPReadObject = nullptr;
    decltype(&::DBFCreate) DBFCreate = nullptr;
    decltype(&::DBFAddField) DBFAddField = nullptr;
    decltype(&::DBFWriteStringAttribute) DBFWriteStringAttribute = nullptr;
    decltype(&::DBFWriteIntegerAttribute) DBFWriteIntegerAttribute = nullptr;
    decltype(&::DBFMarkRecordDeleted) DBFMarkRecordDeleted = nullptr;
    decltype(&::DBFClose) DBFClose = nullptr;
    decltype(&::DBFOpen) DBFOpen = nullptr;
    decltype(&::DBFGetFieldCount) DBFGetFieldCount = nullptr;
    decltype(&::DBFGetRecordCount) DBFGetRecordCount = nullptr;
    decltype(&::DBFGetFieldInfo) DBFGetFieldInfo = nullptr;
    decltype(&::DBFReadStringAttribute) DBFReadStringAttribute = nullptr;
    decltype(&::DBFIsRecordDeleted) DBFIsRecordDeleted = nullptr;
    // True only when the library loaded and all 21 routines above resolved.
    bool Carregada = false;
    QString Erro;

    // The process's one copy (loaded on first use).
    static const TShapelib& Obter()
    {
        // A function-local static is initialised once by this lambda; C++11 makes that
        // initialisation thread-safe.
        static const TShapelib s = [] {
            TShapelib r;
            // Name "shp" with major version 2 asks for libshp's version-2 file. It is static so
            // the QLibrary object outlives the lambda, because the resolved pointers are used for
            // the rest of the process.
            static QLibrary lib(QStringLiteral("shp"), 2);
            if (!lib.load()) {
                r.Erro = lib.errorString();
                // Returns with Carregada false and every pointer null.
                return r;
            }
            bool ok = true;
            auto resolver = [&](auto& f, const char* nome) {
                // resolve returns a generic function pointer. f is a reference, so
                // remove_reference_t yields the field's own pointer type for the cast.
                f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.resolve(nome));
                // ok turns false at the first missing routine, yet resolution goes on and fills
                // every pointer that is found.
                ok = ok && f;
            };
            resolver(r.SHPCreate, "SHPCreate");
            resolver(r.SHPCreateObject, "SHPCreateObject");
            resolver(r.SHPCreateSimpleObject, "SHPCreateSimpleObject");
            resolver(r.SHPWriteObject, "SHPWriteObject");
            resolver(r.SHPDestroyObject, "SHPDestroyObject");
            resolver(r.SHPClose, "SHPClose");
            resolver(r.SHPOpen, "SHPOpen");
            resolver(r.SHPGetInfo, "SHPGetInfo");
            resolver(r.SHPReadObject, "SHPReadObject");
            resolver(r.DBFCreate, "DBFCreate");
            resolver(r.DBFAddField, "DBFAddField");
            resolver(r.DBFWriteStringAttribute, "DBFWriteStringAttribute");
            resolver(r.DBFWriteIntegerAttribute, "DBFWriteIntegerAttribute");
            resolver(r.DBFMarkRecordDeleted, "DBFMarkRecordDeleted");
            resolver(r.DBFClose, "DBFClose");
            resolver(r.DBFOpen, "DBFOpen");
            resolver(r.DBFGetFieldCount, "DBFGetFieldCount");
            resolver(r.DBFGetRecordCount, "DBFGetRecordCount");
            resolver(r.DBFGetFieldInfo, "DBFGetFieldInfo");
            resolver(r.DBFReadStringAttribute, "DBFReadStringAttribute");
            resolver(r.DBFIsRecordDeleted, "DBFIsRecordDeleted");
            r.Carregada = ok;
            // The message does not say which routine is missing.
            if (!ok)
                r.Erro = QStringLiteral("shapelib without every routine the tests use");
            return r;
        }();
        return s;
    }
};

// Fails the test (shapelib is a test dependency, see scripts/install-deps)
// when the library cannot be loaded.
#define EXIGIR_SHAPELIB()                                                                        \
    const TShapelib& shp = TShapelib::Obter();                                                   \
    ASSERT_TRUE(shp.Carregada) << "shapelib (libshp-dev) is needed: " << shp.Erro.toStdString()

#else
#define SHAPEFILE_TEM_SHAPELIB 0
// Without the header the test fails instead of being skipped.
#define EXIGIR_SHAPELIB() FAIL() << "shapelib (libshp-dev) is needed: shapefil.h not found"
#endif
