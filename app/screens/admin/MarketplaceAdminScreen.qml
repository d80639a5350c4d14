import Tolvix

AdminPlaceholderPage {
    objectName: "marketplaceAdminScreen"
    title: "Marketplace Yönetimi"
}
