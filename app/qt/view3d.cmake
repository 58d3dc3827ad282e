# The 3D view of the crossing (OpenGL through Qt's QOpenGLWidget) as a widget of its own:
# the preview area creates it on demand and feeds it the top view's results. Included from
# app/qt/CMakeLists.txt.
find_package(Qt6 REQUIRED COMPONENTS OpenGL OpenGLWidgets)

add_library(kw_view3d ${CMAKE_CURRENT_LIST_DIR}/View3D.cpp)
target_link_libraries(kw_view3d PUBLIC kw_app kw_preview Qt6::OpenGL Qt6::OpenGLWidgets)
