/*
 * Defines the collection's generic type record, with its parameters VM and DM.
 */
#include "ui/tools/item_data_binding_collection.h"

namespace Main::Tools {

NORQ_GENERIC_DEFINITION(ItemDataBindingCollectionDefinition, "Main::Tools::ItemDataBindingCollection") {
    b.GenericParam("VM").GenericParam("DM");
}

}  // namespace Main::Tools
