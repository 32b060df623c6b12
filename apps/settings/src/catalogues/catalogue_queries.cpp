/*
 * Two process-wide bundles of catalogue queries. `offline_queries` bundles default-constructed
 * query objects, and `system_queries` bundles the system query providers. Each bundle is built on
 * its first call, and later calls return the same reference.
 */
#include "catalogues/queries/device_queries.h"
#include "catalogues/queries/input_queries.h"
#include "catalogues/queries/list_queries.h"
#include "catalogues/queries/media_queries.h"
#include "catalogues/queries/mesh_model_queries.h"
#include "catalogues/section_inputs.h"

namespace settings::catalogues {

const CatalogueQueries& offline_queries() {
  static const queries::DeviceQueries devices;
  static const queries::MediaQueries media;
  static const queries::InputQueries input;
  static const queries::ListQueries lists;
  static const queries::MeshModelQueries mesh;
  // Built from the static objects above, which are initialised before it on the first call and
  // last until program end.
  static const CatalogueQueries queries{devices, media, input, lists, mesh};
  return queries;
}

const CatalogueQueries& system_queries() {
  static const CatalogueQueries queries{queries::system_device_queries(), queries::system_media_queries(), queries::system_input_queries(),
                                        queries::system_list_queries(), queries::system_mesh_model_queries()};
  return queries;
}

}  // namespace settings::catalogues
