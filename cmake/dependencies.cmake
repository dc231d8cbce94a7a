find_package(CLI11 REQUIRED)
find_package(CURL REQUIRED)
find_package(GDAL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(LibArchive REQUIRED)
find_package(LibXml2 REQUIRED)
find_package(LibXslt REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(Threads REQUIRED)

find_package(PkgConfig REQUIRED)
pkg_check_modules(GEOS REQUIRED IMPORTED_TARGET geos)
pkg_check_modules(PROJ REQUIRED IMPORTED_TARGET proj)

# A program links SQLite in whole, which spares each command the loader's binding of a shared SQLite, and offers its
# functions to the libraries that it loads: GDAL and PROJ, and the file library, which name the shared SQLite, are then
# bound to this one, so that one SQLite alone holds the locks on a file in the process. Two would each drop the
# other's locks as they close the file. A shared library takes the shared SQLite.
find_library(SQLITE3_ARCHIVE NAMES libsqlite3.a REQUIRED)
set(linking_a_program "$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>")
add_library(sqlite INTERFACE)
target_link_libraries(sqlite INTERFACE "$<${linking_a_program}:${SQLITE3_ARCHIVE};m>"
                                       "$<$<NOT:${linking_a_program}>:SQLite::SQLite3>")
target_include_directories(sqlite INTERFACE ${SQLite3_INCLUDE_DIRS})
target_link_options(sqlite INTERFACE
                    "$<${linking_a_program}:LINKER:--dynamic-list=${PROJECT_SOURCE_DIR}/cmake/sqlite.symbols>")
set_property(TARGET sqlite PROPERTY INTERFACE_LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/sqlite.symbols)
