# The live top view of the crossing as a widget of its own: the main window only places it
# and feeds it inputs. Included from app/qt/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS Widgets)

find_package(Threads REQUIRED)

add_library(kw_preview
  ${CMAKE_CURRENT_LIST_DIR}/PreviewPane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewGeometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewWorker.cpp
)
target_link_libraries(kw_preview PUBLIC kw_app Qt6::Widgets Threads::Threads)
